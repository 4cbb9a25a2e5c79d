/*
 * Fills one store row from a product and forwards the buy press to the online layer. awake looks
 * up the children by path and has to run before OnInit, which skips whatever was not found. OnInit
 * keeps the product, then shows either the coin panel or the reward panel depending on the product
 * type. Reward items come from a pool owned by the row, in which an inactive object counts as
 * free.
 */
#include "game/views/IAPProductController.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "game/progress/IAPManager.h"
#include "game/views/IOnlineActions.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

// A missing child and a child without the component both give null, so callers need one test only.
template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

}  // namespace

void IAPProductController::awake() {
    productNameText_ = Find<engine::ui::Label>(object(), "ProductNameText");
    productPriceText_ = Find<engine::ui::Label>(object(), "BuyButton/Face/PriceText");
    coinProductAmount_ = Find<engine::ui::Label>(object(), "CoinProductPanel/AmountText");
    coinProductIcon_ = Find<engine::ui::Picture>(object(), "CoinProductPanel/CoinIcon");
    bestDealPanel_ = object().find("BestDealPanel");
    coinProductPanel_ = object().find("CoinProductPanel");
    rewardProductPanel_ = object().find("RewardProductPanel");
    if (auto* buy = Find<engine::ui::Button>(object(), "BuyButton"))
        buy->onClick.add([this] { OnClickPurchaseButton(); }, this);
}

void IAPProductController::OnInit(const IAPProduct& iAPProduct) {
    // The row keeps its own copy, so a later press does not depend on the caller's product still
    // existing.
    product_ = iAPProduct;
    hasProduct_ = true;
    if (productNameText_)
        productNameText_->text = product_.productName;
    if (bestDealPanel_)
        bestDealPanel_->setActive(false);
    if (productPriceText_) {
        const IAPManager* store = IAPManager::Instance();
        // This class writes the price only here, so a changed price, or a store manager that
        // appears later, shows after another OnInit.
        productPriceText_->text = store ? store->GetLocalizedPriceString(product_) : "N/A";
    }
    const bool consumable = product_.productType == engine::IapProductType::Consumable;
    if (coinProductPanel_)
        coinProductPanel_->setActive(consumable);
    if (rewardProductPanel_)
        rewardProductPanel_->setActive(!consumable);
    if (consumable) {
        // Only the first reward is shown for a consumable: an amount of 500 reads "+500". With no
        // rewards the icon and the amount keep their previous content.
        if (!product_.rewards.empty()) {
            const ProductReward& first = product_.rewards.front();
            if (coinProductIcon_)
                coinProductIcon_->sprite = ResolveRewardIcon(first.productIcon);
            if (coinProductAmount_)
                coinProductAmount_->text = "+" + std::to_string(first.amount);
        }
        return;
    }
    for (const ProductReward& reward : product_.rewards) {
        IAPRewardItemController* item = GetIAPRewardItemController();
        if (!item)
            break;
        // Activating the item marks it as taken. Without this the next pass of the loop would get
        // the same item again.
        item->object().setActive(true);
        item->OnInit(reward);
    }
    ArrangeRewardItems();
}

IAPRewardItemController* IAPProductController::GetIAPRewardItemController() {
    for (const auto& ref : listIAPRewardItem_)
        if (IAPRewardItemController* item = ref.get(); item && !item->object().activeSelf())
            return item;
    engine::Object* parent = rewardProductPanel_.get();
    if (!parent)
        return nullptr;
    engine::Object* clone = engine::prefab::load(world(), iAPRewardItemTemplate, parent);
    auto* item = clone ? clone->getComponent<IAPRewardItemController>() : nullptr;
    if (!item) {
        if (clone)
            clone->destroy();
        return nullptr;
    }
    // New items go out inactive, just like reused ones, so the caller has to activate them in both
    // cases.
    clone->setActive(false);
    clone->setLocalScale({1.0f, 1.0f, 1.0f});
    listIAPRewardItem_.push_back(item);
    return item;
}

// Positions count shown items only, so inactive pool entries leave no gap: three shown items land
// at x 0, 96 and 192.
void IAPProductController::ArrangeRewardItems() {
    std::vector<engine::ui::UiRect*> shown;
    for (const auto& ref : listIAPRewardItem_)
        if (IAPRewardItemController* item = ref.get(); item && item->object().activeSelf())
            if (auto* rect = item->object().getComponent<engine::ui::UiRect>())
                shown.push_back(rect);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->anchoredPosition = {static_cast<float>(i) * RewardItemSpacing, 0.0f};
}

void IAPProductController::OnClickPurchaseButton() {
    ViewSounds::PlayButton();
    // A press before the first OnInit makes the click sound but buys nothing, because product_ is
    // still empty.
    if (!hasProduct_)
        return;
    world().services().get<IOnlineActions>().Purchase(product_);
}

bool IAPProductController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    return engine::ui::props::readString(props, "iAPRewardItemTemplate", iAPRewardItemTemplate, error);
}

}  // namespace Quillory
