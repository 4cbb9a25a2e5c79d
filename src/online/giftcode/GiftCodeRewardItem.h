#pragma once
// One reward of a gift code: a reward catalogue item and how many of it (above 0).
#include <cstdint>
#include <string>
#include <vector>

namespace online {

struct GiftCodeRewardItem {
    std::int32_t ItemId = 0;
    std::int32_t Amount = 0;

    bool operator==(const GiftCodeRewardItem&) const = default;
};

// What a redeem ended with: success and the granted rewards, or the message to show.
struct GiftCodeRedeemOutcome {
    bool IsSuccess = false;
    std::string Message;
    std::vector<GiftCodeRewardItem> Rewards;
};

}  // namespace online
