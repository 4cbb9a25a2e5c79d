#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quillory {

// A reward summary ("Coins x150, Saw x2") as a floating message.
class RewardView {
  public:
    RewardView() = delete;
    // "Coins x150, Saw x2" over the entries above 0 with a known id; the delivered text for an empty
    // map; "" when no entry qualifies.
    static std::string BuildRewardSummary(
        const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap);
    static void OpenView(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap);
};

}  // namespace Quillory
