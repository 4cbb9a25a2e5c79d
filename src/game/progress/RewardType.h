#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace Quillory {

// What one entry of a store product gives. Stored as its number.
enum class RewardType : std::int32_t {
    Coins = 0,
    RemoveAds = 1,
    Saw = 2,
    Hammer = 3,
    Key = 4,
    Cooler = 5,
    Magnet = 6,
};

std::string_view RewardTypeName(RewardType type);
std::optional<RewardType> ParseRewardTypeName(std::string_view name);

}  // namespace Quillory
