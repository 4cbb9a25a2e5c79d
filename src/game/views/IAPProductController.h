#pragma once
// One product row of the store screen: name, price and contents, and the buy button.
//
// A press buys the product through the online layer (IOnlineActions::Purchase), which celebrates a
// granted purchase on the store view, or refuses it.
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

namespace Quillory {

class IAPProductController : public engine::Component {
  public:
    static constexpr float RewardItemSpacing = 96.0f;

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
