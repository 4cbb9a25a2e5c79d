#pragma once
// The game's side of gift codes: which rewards exist, granting them and naming them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "online/giftcode/GiftCodeRewardItem.h"

namespace online {

class IGiftCodeRewardAdapter {
  public:
    virtual ~IGiftCodeRewardAdapter() = default;

    // A reward named by a key such as "coins"; false when the game has no such reward.
    virtual bool TryResolveNamedReward(std::string_view rewardKey, std::int32_t amount,
                                       GiftCodeRewardItem& rewardItem) = 0;
    // A reward given by item id; false for an id the game does not know.
    virtual bool TryResolveItemReward(std::int32_t itemId, std::int32_t amount,
                                      GiftCodeRewardItem& rewardItem) = 0;
    // Grants one reward and stores it; false when it could not be granted or stored.
    virtual bool ApplyReward(const GiftCodeRewardItem& rewardItem) = 0;
    virtual std::string GetRewardDisplayName(std::int32_t itemId) = 0;
    // After the rewards of one code are granted: refresh what shows them.
    virtual void OnRewardsApplied(const std::vector<GiftCodeRewardItem>& rewards) = 0;
    // The text the dialog shows after "Redeemed successfully: " for a reward map (one entry per
    // item, totals); by default display name, "x" and total, separated as the text table says.
    virtual std::string BuildRewardSummary(const std::vector<GiftCodeRewardItem>& rewardMap);
};

}  // namespace online
