#pragma once
// One product row of the store screen: name, price and contents, and the buy button.
//
// A press looks the product up in the recharge catalogue and buys it through the online purchase
// flow (GoogleSdkRuntime::StartPurchase; StartPurchase below replaces it when set), which celebrates
// a granted purchase on the store view. Without an enabled catalogue entry, without that flow, or
// when the runtime asks for the legacy purchase (development runs without a session or billing),
// the row could only hand the product out without a payment: it does so only while the development
// switch is on; otherwise the press is logged as an error, the purchase-start-failed tip is shown and
// nothing is granted.
//
// Children it expects: "ProductNameText", "BuyButton" (with "Face/PriceText"), "BestDealPanel",
// "CoinProductPanel" (with "CoinIcon", "AmountText"), "RewardProductPanel". Reward items are made
// from the template asset under the reward panel as they are needed and kept as a small pool.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "game/progress/IAPProduct.h"
#include "game/views/StoreItemControllers.h"
#include "online/commerce/RechargeProductDefinition.h"

namespace Quillory {

class IAPProductController : public engine::Component {
  public:
    static constexpr float RewardItemSpacing = 96.0f;

    // Replaces the online purchase of a catalogue entry when set (tests).
    static inline std::function<void(const online::RechargeProductDefinition& definition)> StartPurchase;

    std::string iAPRewardItemTemplate = "UI/StoreRewardItem";

    void OnInit(const IAPProduct& iAPProduct);
    IAPRewardItemController* GetIAPRewardItemController();
    void OnClickPurchaseButton();

    const IAPProduct* product() const { return hasProduct_ ? &product_ : nullptr; }
    engine::ui::Label* productNameText() const { return productNameText_.get(); }
    engine::ui::Label* productPriceText() const { return productPriceText_.get(); }
    engine::ui::Label* coinProductAmount() const { return coinProductAmount_.get(); }
    engine::ui::Picture* coinProductIcon() const { return coinProductIcon_.get(); }
    engine::Object* bestDealPanel() const { return bestDealPanel_.get(); }
    engine::Object* coinProductPanel() const { return coinProductPanel_.get(); }
    engine::Object* rewardProductPanel() const { return rewardProductPanel_.get(); }
    const std::vector<engine::Ref<IAPRewardItemController>>& listIAPRewardItem() const {
        return listIAPRewardItem_;
    }

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;

  private:
    // The local grant, or its refusal with the switch off.
    void GrantLocally(const char* why);
    void ArrangeRewardItems();

    IAPProduct product_;
    bool hasProduct_ = false;
    engine::Ref<engine::ui::Label> productNameText_;
    engine::Ref<engine::ui::Label> productPriceText_;
    engine::Ref<engine::ui::Label> coinProductAmount_;
    engine::Ref<engine::ui::Picture> coinProductIcon_;
    engine::Ref<engine::Object> bestDealPanel_;
    engine::Ref<engine::Object> coinProductPanel_;
    engine::Ref<engine::Object> rewardProductPanel_;
    std::vector<engine::Ref<IAPRewardItemController>> listIAPRewardItem_;
};

}  // namespace Quillory
