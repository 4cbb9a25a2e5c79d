#pragma once
// The game's side of gift codes, over the reward catalogue: rewards named "coins"/"coin",
// "saw"/"saws", "hammer"/"hammers", "key"/"keys", "cooler"/"coolers", "magnet"/"magnets" (any
// letter case) or given by catalogue item id 1 to 6; granted into the player record at once.
#include "online/giftcode/IGiftCodeRewardAdapter.h"

namespace Quillory {

class MireloGiftCodeRewardAdapter : public online::IGiftCodeRewardAdapter {
  public:
    bool TryResolveNamedReward(std::string_view rewardKey, std::int32_t amount,
                               online::GiftCodeRewardItem& rewardItem) override;
    bool TryResolveItemReward(std::int32_t itemId, std::int32_t amount,
                              online::GiftCodeRewardItem& rewardItem) override;
    bool ApplyReward(const online::GiftCodeRewardItem& rewardItem) override;
    std::string GetRewardDisplayName(std::int32_t itemId) override;
    void OnRewardsApplied(const std::vector<online::GiftCodeRewardItem>& rewards) override;
    std::string BuildRewardSummary(const std::vector<online::GiftCodeRewardItem>& rewardMap) override;
};

}  // namespace Quillory
