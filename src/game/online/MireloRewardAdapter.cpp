/*
 * Turns a reward bag into changes of the player's record and then into what the player sees. Both
 * ways in end in Apply, which writes the items through the catalog, raises the record event once
 * for the whole bag and opens the reward message. The local product grant builds such a bag itself
 * and requests the cloud save last, after rewards and ownership have been written.
 */
#include "game/online/MireloRewardAdapter.h"

#include "engine/core/World.h"
#include "game/online/MireloPurchaseRewardResolver.h"
#include "game/online/MireloPurchaseSuccessUiBridge.h"
#include "game/online/RewardView.h"
#include "game/progress/IAPProduct.h"
#include "game/progress/MireloRewardCatalog.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/services/ICloudSaveTrigger.h"
#include "online/commerce/RewardGrantData.h"

namespace Quillory {

bool MireloRewardAdapter::ApplyReward(const online::RewardGrantData& rewardData) {
    return Apply(rewardData);
}

bool MireloRewardAdapter::Apply(const online::RewardGrantData& rewardData) {
    if (!rewardData.HasAnyReward())
        return false;
    // An entry the catalog refuses does not undo the others: one accepted item out of three is
    // enough to count as applied.
    int applied = 0;
    for (const auto& [id, amount] : rewardData.ItemCounts)
        if (MireloRewardCatalog::ApplyRewardItem(id, amount))
            ++applied;
    if (applied == 0)
        return false;
    PlayerRecordEvents::Raise();
    RewardView::OpenView(rewardData.ItemCounts);
    return true;
}

void MireloRewardAdapter::GrantLegacyProduct(engine::World& world, const IAPProduct* product) {
    if (!product)
        return;
    online::RewardGrantData bag;
    if (const auto coins = MireloPurchaseRewardResolver::TryGetBaseCoins(product->productID)) {
        // Base coins replace the authored rewards instead of adding to them.
        bag.AddItem(1, *coins);
    } else {
        for (const ProductReward& reward : product->rewards) {
            switch (reward.rewardType) {
                case RewardType::Coins:
                    bag.AddItem(1, reward.amount);
                    break;
                case RewardType::Saw:
                case RewardType::Hammer:
                case RewardType::Key:
                case RewardType::Cooler:
                case RewardType::Magnet:
                    // The numeric value of RewardType serves as the item id, so renumbering the
                    // enum would change which tool is granted.
                    bag.AddItem(static_cast<std::int32_t>(reward.rewardType), reward.amount);
                    break;
                case RewardType::RemoveAds:
                    break;
            }
        }
    }
    // The result is not checked: a product that only removes ads leaves the bag empty, yet must
    // still reach the ownership step.
    Apply(bag);
    // Only what is bought once for good is owned; a subscription is not.
    if (product->productType == engine::IapProductType::NonConsumable)
        PlayerDataHandler::UpdatePurchasedProduct(product->productID);
    MireloPurchaseSuccessUiBridge::Notify(product->productID);
    world.services().get<ICloudSaveTrigger>().SaveNow("legacy_editor_purchase");
}

}  // namespace Quillory
