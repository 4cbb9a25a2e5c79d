/*
 * Serves the views' requests for purchases, sign-out, gift codes and floating text by passing them
 * to the online layer. Purchase holds the one real decision: it matches the product with a
 * catalogue entry, then picks the replacement hook, the runtime's purchase or GrantLocally, in
 * that order. GrantLocally is the single way to a grant without payment and checks the development
 * switch itself, so its callers need not.
 */
#include "game/online/MireloOnlineActions.h"

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/online/MireloRewardAdapter.h"
#include "game/progress/IAPProduct.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/support/DevelopmentSwitch.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/TopLayerView.h"

namespace Quillory {

void MireloOnlineActions::Install(engine::World& world) {
    world.services().set<IOnlineActions>(std::make_unique<MireloOnlineActions>(world));
}

void MireloOnlineActions::Purchase(const IAPProduct& product) {
    const online::RechargeProductDefinition* definition = nullptr;
    // The list is held in a local because definition points into it; that pointer is valid only
    // until Purchase returns.
    const std::vector<online::RechargeProductDefinition> offered =
        online::RechargeProductCatalog::Instance().AllProducts();
    for (const online::RechargeProductDefinition& d : offered)
        if (d.ProductIdOrEmpty() == product.productID) {
            definition = &d;
            break;
        }
    if (!definition) {
        // This is logged before GrantLocally decides, so the warning also appears when the grant
        // is then refused.
        engine::log::warning(
            "Google SDK product definition is missing for {}. Using local editor grant path.",
            product.productID);
        GrantLocally(product, "no catalogue entry");
        return;
    }
    // The hook is tested ahead of the runtime, so it works with no bootstrap flow, but it still
    // needs a matching catalogue entry.
    if (StartPurchase) {
        StartPurchase(*definition);
        return;
    }
    // The flow is tested first, so UseLegacyEditorPurchase is asked only when a flow exists.
    if (!online::GoogleSdkRuntime::BootstrapFlow() || online::GoogleSdkRuntime::UseLegacyEditorPurchase()) {
        GrantLocally(product, "no online purchase flow");
        return;
    }
    online::GoogleSdkRuntime::StartPurchase(definition);
}

void MireloOnlineActions::GrantLocally(const IAPProduct& product, const char* why) {
    // The reason in `why` reaches the log only; the player sees the same tip whichever path led
    // here.
    if (!online::DevelopmentSwitch::enabled()) {
        engine::log::error(
            "IAPProductController: purchase refused, a local grant needs the development switch. "
            "productId={} "
            "reason={}",
            product.productID, why);
        online::TopLayerView::FloatingText(online::CustomLanguageKey::PurchaseStartFailed);
        return;
    }
    MireloRewardAdapter::GrantLegacyProduct(world, &product);
}

void MireloOnlineActions::SignOut(std::function<void(bool success, const std::string& message)> done) {
    online::GoogleSdkRuntime::SignOut(std::move(done));
}

void MireloOnlineActions::OpenGiftCode() {
    online::GiftCodeView::OpenView();
}

void MireloOnlineActions::FloatText(const std::string& text) {
    online::TopLayerView::FloatingTextRaw(text);
}

}  // namespace Quillory
