#pragma once
// The game's side of reward granting: applies a reward bag to the player's record, refreshes the
// displays and shows what was granted. Also the store's local grant of a product, which hands out
// goods without any payment and is therefore run only while the development switch is on (the
// store row checks it before calling).
#include "online/commerce/IGameRewardAdapter.h"

namespace engine {
class World;
}

namespace Quillory {

class IAPProduct;

class MireloRewardAdapter : public online::IGameRewardAdapter {
  public:
    bool ApplyReward(const online::RewardGrantData& rewardData) override;
    static bool Apply(const online::RewardGrantData& rewardData);

    // The product's base coins when the price table knows it, else its authored coin and tool
    // rewards; a non-consumable is recorded as owned; then the celebration and a cloud save (the
    // world's ICloudSaveTrigger).
    static void GrantLegacyProduct(engine::World& world, const IAPProduct* product);
};

}  // namespace Quillory
