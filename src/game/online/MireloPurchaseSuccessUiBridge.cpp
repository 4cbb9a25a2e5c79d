/*
 * Passes a completed purchase on to the store view and answers a gift code with a refresh of the
 * record's displays only. A recharge definition is reduced to its product id, the id is looked up
 * in the store's product list, and the match goes to the store view; a missing store, product or
 * view ends the call silently.
 */
#include "game/online/MireloPurchaseSuccessUiBridge.h"

#include "game/progress/IAPManager.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/views/IAPViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {

void MireloPurchaseSuccessUiBridge::Notify(const online::RechargeProductDefinition* definition) {
    // A null definition becomes an empty id, which the other overload ignores.
    Notify(definition ? std::string_view(definition->ProductIdOrEmpty()) : std::string_view());
}

void MireloPurchaseSuccessUiBridge::Notify(std::string_view productId) {
    const IAPManager* store = IAPManager::Instance();
    if (!store || productId.empty())
        return;
    const IAPProduct* product = nullptr;
    for (const IAPProduct& p : store->ListIAPProduct())
        if (p.productID == productId) {
            product = &p;
            break;
        }
    if (!product)
        return;
    if (ViewManager* views = ViewManager::Instance())
        if (IAPViewController* view = views->StoreView())
            view->OnPurchasedProduct(*product);
}

bool MireloPurchaseSuccessUiBridge::NotifyGiftCodeRewards(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& rewards) {
    (void)rewards;
    PlayerRecordEvents::Raise();
    return false;
}

}  // namespace Quillory
