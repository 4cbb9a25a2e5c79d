/*
 * Converts reward types to their names and back by searching one shared table, so both directions
 * agree.
 */
#include "game/progress/RewardType.h"

#include <array>
#include <utility>

namespace Quillory {

namespace {

// A new enumerator needs a row here and a larger array size; without the row it has no name and
// cannot be parsed.
constexpr std::array<std::pair<RewardType, std::string_view>, 7> Names{{
    {RewardType::Coins, "Coins"},
    {RewardType::RemoveAds, "RemoveAds"},
    {RewardType::Saw, "Saw"},
    {RewardType::Hammer, "Hammer"},
    {RewardType::Key, "Key"},
    {RewardType::Cooler, "Cooler"},
    {RewardType::Magnet, "Magnet"},
}};

}  // namespace

std::string_view RewardTypeName(RewardType type) {
    for (const auto& [value, name] : Names)
        if (value == type)
            return name;
    return "";
}

// The match is exact, so "coins" gives nullopt.
std::optional<RewardType> ParseRewardTypeName(std::string_view name) {
    for (const auto& [value, member] : Names)
        if (member == name)
            return value;
    return std::nullopt;
}

}  // namespace Quillory
