#pragma once
// The game's side of reward granting: applies a reward bag to the player's record, refreshes the
// displays and shows what was granted. Also the store's local grant of a product, which hands out
// goods without any payment and is therefore run only while the development switch is on (the
// store row checks it before calling).
#include <functional>
#include <string_view>

#include "online/commerce/IGameRewardAdapter.h"

namespace Quillory {

class IAPProduct;

class MireloRewardAdapter : public online::IGameRewardAdapter {
  public:
    // Cloud save with a reason ("legacy_editor_purchase"); set by the online layer, absent offline.
    static inline std::function<void(std::string_view reason)> SaveCloudSaveNow;

    bool ApplyReward(const online::RewardGrantData& rewardData) override;
    static bool Apply(const online::RewardGrantData& rewardData);

    // The product's base coins when the price table knows it, else its authored coin and tool
    // rewards; a non-consumable is recorded as owned; then the celebration and a cloud save.
    static void GrantLegacyProduct(const IAPProduct* product);
};

}  // namespace Quillory
