/*
 * Runs the store screen: it builds the product rows, keeps the coin balance text current and
 * reveals rewards on a confirmation panel. OnPurchasedProduct and OnClaimRewards share that panel,
 * so each stops the running routines and resets the shared state before starting its own
 * coroutine. The coroutine adds the items one by one and shows the confirm button last; the
 * confirm press clears the state and, if the claim asked for it, closes the view. Rows and reward
 * items come from pools in which an inactive object is free.
 */
#include "game/views/IAPViewController.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/system/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "game/art/StoreIcons.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/IAPManager.h"
#include "game/progress/MireloRewardCatalog.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/progress/SoundManager.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

// RemoveAds and values outside the enum end at the empty name. With no default case, compilers
// that check enum switches can point out a newly added type.
const char* IconNameOf(RewardType type) {
    switch (type) {
        case RewardType::Coins:
            return "Icons/Coins";
        case RewardType::Saw:
            return "Icons/Saw";
        case RewardType::Hammer:
            return "Icons/Hammer";
        case RewardType::Key:
            return "Icons/Key";
        case RewardType::Cooler:
            return "Icons/Cooler";
        case RewardType::Magnet:
            return "Icons/Magnet";
        case RewardType::RemoveAds:
            break;
    }
    return "";
}

void PlayRewarded() {
    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySound(sound->Rewarded());
}

// Returns the first inactive pool entry, or loads a new one under the parent. References that have
// gone null are passed over. The result is null when there is no parent, the template does not
// load, or it lacks the component T; in that last case the clone is destroyed so that no stray
// object stays under the parent.
template <class T>
T* TakeFromPool(std::vector<engine::Ref<T>>& pool, engine::World& world, const std::string& templatePath,
                engine::Object* parent) {
    for (const auto& ref : pool)
        if (T* item = ref.get(); item && !item->object().activeSelf())
            return item;
    if (!parent)
        return nullptr;
    engine::Object* clone = engine::prefab::load(world, templatePath, parent);
    T* item = clone ? clone->getComponent<T>() : nullptr;
    if (!item) {
        if (clone)
            clone->destroy();
        return nullptr;
    }
    // Inactive means free here, so the caller must activate the item before asking for another, or
    // it gets the same one twice.
    clone->setActive(false);
    clone->setLocalScale({1.0f, 1.0f, 1.0f});
    pool.push_back(item);
    return item;
}

}  // namespace

void IAPViewController::awake() {
    canvasGroup_ = object().getComponent<engine::ui::OpacityGroup>();
    confirmPanel_ = object().find("ConfirmPanel");
    confirmGroup_ = Find<engine::ui::OpacityGroup>(object(), "ConfirmPanel");
    productContent_ = object().find("ProductScroll/Viewport/Content");
    purchasedContent_ = object().find("ConfirmPanel/Card/PurchasedContent");
    restoreButton_ = object().find("RestoreButton");
    confirmButton_ = object().find("ConfirmPanel/Card/ConfirmButton");
    totalCoinsText_ = Find<engine::ui::Label>(object(), "TopPanel/CoinPanel/TotalCoinsText");
    confirmTitle_ = Find<engine::ui::Label>(object(), "ConfirmPanel/Card/Header/Text");
    if (auto* coinIcon = Find<engine::ui::Picture>(object(), "TopPanel/CoinPanel/CoinIcon"))
        coinIcon->sprite = StoreIcons::Get("Icons/Coins");
    const std::pair<const char*, void (IAPViewController::*)()> handlers[] = {
        {"TopPanel/CloseButton", &IAPViewController::OnClickCloseButton},
        {"RestoreButton", &IAPViewController::OnClickRestoreButton},
        {"ConfirmPanel/Card/ConfirmButton", &IAPViewController::OnClickConfirmButton}};
    // The init-capture copies the member pointer: the table is gone once awake returns, and C++17
    // does not allow capturing a structured binding by name.
    for (const auto& [path, handler] : handlers)
        if (auto* button = Find<engine::ui::Button>(object(), path))
            button->onClick.add([this, h = handler] { (this->*h)(); }, this);
    // This subscription lasts from awake to onDestroy, whereas the coin event is followed only
    // between OnShow and OnClose.
    world().services().get<PlayerRecordEvents>().changed.add([this] { RefreshTotalCoinsText(); }, this);
}

// Both subscriptions capture this, so they have to go before the view does; otherwise a later
// balance change would call into a destroyed object.
void IAPViewController::onDestroy() {
    DetachBalanceHandler();
    world().services().get<PlayerRecordEvents>().changed.removeAll(this);
}

void IAPViewController::OnShow() {
    FadeInGroup(canvasGroup_.get(), FadeInTime, 0.0f);
    RefreshTotalCoinsText();
    // OnShow can run again without an OnClose in between. Detaching first keeps a single handler;
    // otherwise the new token would overwrite the old one and the first handler could no longer be
    // removed by it.
    DetachBalanceHandler();
    if (CoinManager* coins = CoinManager::Instance()) {
        balanceToken_ = coins->TotalCoinChanged.add(
            [this](std::int32_t total) { CoinManager_TotalCoinChanged(total); }, this);
        balanceAttached_ = true;
    }
    if (confirmPanel_)
        confirmPanel_->setActive(false);
    if (confirmButton_)
        confirmButton_->setActive(false);
    closeViewAfterConfirm_ = false;
    // Rows are built only while the content has no children; later shows keep the existing rows,
    // and the purchased check is not repeated for them.
    if (engine::Object* content = productContent_.get(); content && content->childCount() == 0) {
        if (const IAPManager* store = IAPManager::Instance())
            for (const IAPProduct& product : store->ListIAPProduct()) {
                if (PlayerDataHandler::IsPurchasedProduct(product.productID))
                    continue;
                IAPProductController* row = GetIAPProductController();
                // No row means that the parent or a usable template is missing, which would hold
                // for the remaining products too, so the loop ends.
                if (!row)
                    break;
                row->object().setActive(true);
                row->OnInit(product);
            }
    }
    ResetPurchasedItems();
    if (restoreButton_)
        restoreButton_->setActive(engine::Platform::isIPhoneOrMacOS());
}

void IAPViewController::OnClose() {
    if (canvasGroup_)
        canvasGroup_->alpha = 0.0f;
    if (confirmGroup_)
        confirmGroup_->alpha = 0.0f;
    if (confirmPanel_)
        confirmPanel_->setActive(false);
    if (confirmButton_)
        confirmButton_->setActive(false);
    // State is cleared before the object goes inactive. EnsureVisibleForRewardClaim later reads
    // that inactive state to decide that a full OnShow is needed.
    purchasedProduct_.reset();
    closeViewAfterConfirm_ = false;
    pendingRewardEntries_.clear();
    DetachBalanceHandler();
    object().setActive(false);
}

// balanceAttached_, not the token's value, tells whether a handler exists, so repeated calls do
// nothing. If the coin manager is already gone, only the flag is cleared.
void IAPViewController::DetachBalanceHandler() {
    if (!balanceAttached_)
        return;
    if (CoinManager* coins = CoinManager::Instance())
        coins->TotalCoinChanged.remove(balanceToken_);
    balanceAttached_ = false;
}

void IAPViewController::CoinManager_TotalCoinChanged(std::int32_t total) {
    if (totalCoinsText_)
        totalCoinsText_->text = std::to_string(total);
}

void IAPViewController::RefreshTotalCoinsText() {
    const CoinManager* coins = CoinManager::Instance();
    if (totalCoinsText_ && coins)
        totalCoinsText_->text = std::to_string(coins->TotalCoins());
}

IAPProductController* IAPViewController::GetIAPProductController() {
    return TakeFromPool(rows_, world(), productControllerTemplate, productContent_.get());
}

PurchasedItemController* IAPViewController::GetPurchasedItemController() {
    return TakeFromPool(items_, world(), purchasedItemTemplate, purchasedContent_.get());
}

// Deactivating the items hands them back to the pool; none are destroyed.
void IAPViewController::ResetPurchasedItems() {
    for (const auto& ref : items_)
        if (PurchasedItemController* item = ref.get())
            item->object().setActive(false);
}

// The order is that of the pool. It matches the reward order because each reveal first frees all
// items and then takes them from the front.
std::vector<PurchasedItemController*> IAPViewController::ShownPurchasedItems() const {
    std::vector<PurchasedItemController*> shown;
    for (const auto& ref : items_)
        if (PurchasedItemController* item = ref.get(); item && item->object().activeSelf())
            shown.push_back(item);
    return shown;
}

// Centres the grid on the parent's origin, and each row on its own item count. Five items give two
// rows: the first at x -150, 0 and 150 with y 80, the second at x -75 and 75 with y -80. An item
// without a rect still uses up its slot.
void IAPViewController::ArrangePurchasedItems() {
    const std::vector<PurchasedItemController*> shown = ShownPurchasedItems();
    const int count = static_cast<int>(shown.size());
    const int rows = (count + PurchasedItemsPerRow - 1) / PurchasedItemsPerRow;
    for (int i = 0; i < count; ++i) {
        auto* rect = shown[static_cast<std::size_t>(i)]->object().getComponent<engine::ui::UiRect>();
        if (!rect)
            continue;
        const int row = i / PurchasedItemsPerRow;
        const int inRow = std::min(PurchasedItemsPerRow, count - row * PurchasedItemsPerRow);
        const int column = i % PurchasedItemsPerRow;
        rect->anchoredPosition = {(static_cast<float>(column) - (inRow - 1) * 0.5f) * PurchasedItemSpacing,
                                  ((rows - 1) * 0.5f - static_cast<float>(row)) * PurchasedRowSpacing};
    }
}

void IAPViewController::ShowConfirmPanel() {
    if (confirmPanel_)
        confirmPanel_->setActive(true);
}

void IAPViewController::OnPurchasedProduct(const IAPProduct& product) {
    purchasedProduct_ = product;
    closeViewAfterConfirm_ = false;
    pendingRewardEntries_.clear();
    // Stopping comes before the reset, so an earlier reveal cannot add its items or show the
    // confirm button in the middle of this one.
    stopAllRoutines();
    ResetPurchasedItems();
    if (confirmButton_)
        confirmButton_->setActive(false);
    if (confirmTitle_)
        confirmTitle_->text = PurchaseTitle;
    ShowConfirmPanel();
    startRoutine(CRAfterPurchasedProduct(product.rewards));
}

// The rewards are taken by value because the coroutine outlives the call that starts it; a
// reference could dangle after the first co_await.
engine::Routine IAPViewController::CRAfterPurchasedProduct(std::vector<ProductReward> rewards) {
    ShowConfirmPanel();
    FadeInGroup(confirmGroup_.get(), ConfirmFadeTime, 0.0f);
    co_await engine::WaitForSeconds{ConfirmFadeTime};
    for (const ProductReward& reward : rewards) {
        PurchasedItemController* item = GetPurchasedItemController();
        if (item) {
            // The item has to be active before ArrangePurchasedItems runs, since only active items
            // are placed. Arranging after each item moves the earlier ones, so the row stays
            // centred as it grows.
            item->object().setActive(true);
            item->OnInit(reward);
            ArrangePurchasedItems();
        }
        // The wait happens even when no item could be made, so the timing depends on the reward
        // count alone: three rewards bring the button after 0.5 + 3 * 0.2 = 1.1 s.
        co_await engine::WaitForSeconds{ItemInterval};
    }
    PlayRewarded();
    if (confirmButton_)
        confirmButton_->setActive(true);
}

// Drops amounts of zero or less and ids the catalog does not know. The rest keep their order, and
// an id listed twice gives two entries.
std::vector<RewardDisplayEntry> IAPViewController::BuildRewardDisplayEntries(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap) const {
    std::vector<RewardDisplayEntry> entries;
    for (const auto& [id, amount] : rewardMap) {
        if (amount <= 0)
            continue;
        if (const auto type = MireloRewardCatalog::TryGetRewardType(id))
            entries.push_back({FindRewardIcon(*type), amount});
    }
    return entries;
}

std::shared_ptr<const engine::Image> IAPViewController::FindRewardIcon(RewardType rewardType) const {
    if (const IAPManager* store = IAPManager::Instance())
        for (const IAPProduct& product : store->ListIAPProduct())
            for (const ProductReward& reward : product.rewards)
                if (reward.rewardType == rewardType && !reward.productIcon.empty())
                    if (auto icon = ResolveRewardIcon(reward.productIcon))
                        return icon;
    return StoreIcons::Get(IconNameOf(rewardType));
}

// A hidden view, including one under an inactive parent, needs the whole OnShow to attach the
// balance handler and build the rows. A visible one only refreshes the balance, which avoids
// restarting its fade.
void IAPViewController::EnsureVisibleForRewardClaim() {
    if (!object().activeInHierarchy()) {
        object().setActive(true);
        OnShow();
    } else {
        RefreshTotalCoinsText();
    }
}

// Returns false, leaving the view untouched, when no entry can be displayed, for example when all
// amounts are 0. True means the reveal has started, not that it has finished.
bool IAPViewController::OnClaimRewards(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap,
                                       bool closeAfterConfirm) {
    std::vector<RewardDisplayEntry> entries = BuildRewardDisplayEntries(rewardMap);
    if (entries.empty())
        return false;
    // This has to precede the claim state below: OnShow hides the confirmation panel and resets
    // closeViewAfterConfirm_, which would undo the claim.
    EnsureVisibleForRewardClaim();
    stopAllRoutines();
    ResetPurchasedItems();
    // The view keeps a copy for pendingRewardEntries(), while the original is moved into the
    // coroutine further down. Resetting purchasedProduct_ as well means that a purchase and a
    // claim are not both recorded at once.
    pendingRewardEntries_ = entries;
    purchasedProduct_.reset();
    closeViewAfterConfirm_ = closeAfterConfirm;
    if (confirmButton_)
        confirmButton_->setActive(false);
    if (confirmTitle_)
        confirmTitle_->text = ClaimTitle;
    ShowConfirmPanel();
    startRoutine(CRAfterClaimRewards(std::move(entries)));
    return true;
}

// Keeps the pace of the purchase reveal, so two entries bring the button after 0.9 s. The icons
// were already resolved in BuildRewardDisplayEntries.
engine::Routine IAPViewController::CRAfterClaimRewards(std::vector<RewardDisplayEntry> entries) {
    ShowConfirmPanel();
    FadeInGroup(confirmGroup_.get(), ConfirmFadeTime, 0.0f);
    co_await engine::WaitForSeconds{ConfirmFadeTime};
    for (const RewardDisplayEntry& entry : entries) {
        PurchasedItemController* item = GetPurchasedItemController();
        if (item) {
            item->object().setActive(true);
            item->OnInit(entry.Icon, entry.Amount, false);
            ArrangePurchasedItems();
        }
        co_await engine::WaitForSeconds{ItemInterval};
    }
    PlayRewarded();
    if (confirmButton_)
        confirmButton_->setActive(true);
}

// The reward items stay active under the hidden panel; the next OnShow or reveal frees them. After
// a purchase the store stays open, because only a claim can set closeViewAfterConfirm_.
void IAPViewController::OnClickConfirmButton() {
    ViewSounds::PlayButton();
    if (confirmButton_)
        confirmButton_->setActive(false);
    if (confirmPanel_)
        confirmPanel_->setActive(false);
    purchasedProduct_.reset();
    pendingRewardEntries_.clear();
    RefreshTotalCoinsText();
    if (closeViewAfterConfirm_) {
        closeViewAfterConfirm_ = false;
        OnClose();
    }
}

void IAPViewController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    // While an IngameManager exists, home is reached by loading its scene; otherwise the view
    // manager switches views within the current one.
    if (IngameManager::Instance()) {
        LoadScene(SceneNames::Home, 0.1f);
        return;
    }
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::HOME_VIEW);
}

void IAPViewController::OnClickRestoreButton() {
    // Repeats the platform test of OnShow because this handler is public and can be called without
    // the button.
    if (!engine::Platform::isIPhoneOrMacOS())
        return;
    ViewSounds::PlayButton();
    if (IAPManager* store = IAPManager::Instance())
        store->RestorePurchases();
}

// The && chain stops at the first failure, so the templates after it keep the values they had.
bool IAPViewController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    return BaseViewController::loadProperties(props, error) &&
           engine::ui::props::readString(props, "productControllerTemplate", productControllerTemplate,
                                         error) &&
           engine::ui::props::readString(props, "purchasedItemTemplate", purchasedItemTemplate, error);
}

}  // namespace Quillory
