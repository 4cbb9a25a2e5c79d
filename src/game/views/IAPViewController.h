#pragma once
// The store screen (IAP_VIEW): the product rows, the coin balance, and after a granted purchase a
// short celebration: the confirmation panel fades in, one item per reward appears 0.2 s apart with
// a counting amount, the reward sound plays and the confirm button shows. A restore button exists on
// Apple platforms only; the close button goes back home.
//
// Children it expects: "TopPanel" (with "CoinPanel/TotalCoinsText", "CloseButton"),
// "ProductScroll/Viewport/Content" (the rows' parent), "RestoreButton", "ConfirmPanel" (an opacity
// group, with "Card/PurchasedContent" and "Card/ConfirmButton"); an opacity group on its own object.
// Rows and reward items are made from their template assets as they are needed and pooled.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "game/progress/IAPProduct.h"
#include "game/views/BaseViewController.h"
#include "game/views/IAPProductController.h"
#include "game/views/StoreItemControllers.h"

namespace Quillory {

struct RewardDisplayEntry {
    std::shared_ptr<const engine::Image> Icon;
    std::int32_t Amount = 0;
};

class IAPViewController : public BaseViewController {
  public:
    static constexpr float FadeInTime = 0.75f;
    static constexpr float ConfirmFadeTime = 0.5f;
    static constexpr float ItemInterval = 0.2f;
    static constexpr float PurchasedItemSpacing = 150.0f;
    static constexpr float PurchasedRowSpacing = 160.0f;
    static constexpr int PurchasedItemsPerRow = 3;
    // The confirmation panel's title for a store purchase and for rewards from elsewhere.
    static constexpr const char* PurchaseTitle = "Purchase complete!";
    static constexpr const char* ClaimTitle = "Rewards received!";

    std::string productControllerTemplate = "UI/StoreProductRow";
    std::string purchasedItemTemplate = "UI/StorePurchasedItem";

    IAPViewController() { viewType = ViewType::IAP_VIEW; }

    void OnShow() override;
    void OnClose() override;

    void OnPurchasedProduct(const IAPProduct& product);
    bool OnClaimRewards(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap,
                        bool closeAfterConfirm);
    void RefreshTotalCoinsText();

    void OnClickConfirmButton();
    void OnClickCloseButton();
    void OnClickRestoreButton();
    void CoinManager_TotalCoinChanged(std::int32_t total);

    IAPProductController* GetIAPProductController();
    PurchasedItemController* GetPurchasedItemController();
    void ResetPurchasedItems();
    // The icon of the first store reward of that type; the drawn icon of the type when no product
    // names one, so rewards that no product sells (tools) still show a picture.
    std::shared_ptr<const engine::Image> FindRewardIcon(RewardType rewardType) const;
    std::vector<RewardDisplayEntry> BuildRewardDisplayEntries(
        const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap) const;

    const std::vector<engine::Ref<IAPProductController>>& listIAPProductController() const { return rows_; }
    const std::vector<engine::Ref<PurchasedItemController>>& listPurchasedItemController() const {
        return items_;
    }
    // Reward items shown now, in order.
    std::vector<PurchasedItemController*> ShownPurchasedItems() const;
    engine::Object* confirmPanel() const { return confirmPanel_.get(); }
    engine::Object* confirmButton() const { return confirmButton_.get(); }
    engine::Object* restoreButton() const { return restoreButton_.get(); }
    engine::Object* productContent() const { return productContent_.get(); }
    engine::ui::Label* totalCoinsText() const { return totalCoinsText_.get(); }
    engine::ui::OpacityGroup* confirmGroup() const { return confirmGroup_.get(); }
    const std::optional<IAPProduct>& purchasedProduct() const { return purchasedProduct_; }
    const std::vector<RewardDisplayEntry>& pendingRewardEntries() const { return pendingRewardEntries_; }
    bool closeViewAfterConfirm() const { return closeViewAfterConfirm_; }
    bool BalanceHandlerAttached() const { return balanceAttached_; }

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    void EnsureVisibleForRewardClaim();
    void ShowConfirmPanel();
    void ArrangePurchasedItems();
    void DetachBalanceHandler();
    engine::Routine CRAfterPurchasedProduct(std::vector<ProductReward> rewards);
    engine::Routine CRAfterClaimRewards(std::vector<RewardDisplayEntry> entries);

    engine::Ref<engine::ui::OpacityGroup> canvasGroup_;
    engine::Ref<engine::ui::OpacityGroup> confirmGroup_;
    engine::Ref<engine::Object> confirmPanel_;
    engine::Ref<engine::Object> productContent_;
    engine::Ref<engine::Object> purchasedContent_;
    engine::Ref<engine::Object> restoreButton_;
    engine::Ref<engine::Object> confirmButton_;
    engine::Ref<engine::ui::Label> totalCoinsText_;
    engine::Ref<engine::ui::Label> confirmTitle_;
    std::vector<engine::Ref<IAPProductController>> rows_;
    std::vector<engine::Ref<PurchasedItemController>> items_;
    std::vector<RewardDisplayEntry> pendingRewardEntries_;
    bool closeViewAfterConfirm_ = false;
    std::optional<IAPProduct> purchasedProduct_;
    engine::EventToken balanceToken_ = 0;
    bool balanceAttached_ = false;
};

}  // namespace Quillory
