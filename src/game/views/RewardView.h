#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace Quillory {

// A reward summary ("Coins x150, Saw x2") as a floating message.
class RewardView {
  public:
    RewardView() = delete;
    static void OpenView(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap);
};

}  // namespace Quillory
