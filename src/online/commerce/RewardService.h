#pragma once
// Reads the server's reward JSON into a RewardGrantData bag, merges bags and hands them to the
// game's reward adapter. Keeps no state between calls besides its adapter.
//
// Accepted reward JSON: an object; any other value grants nothing. Everything found in these three
// shapes is added together (member names match exactly, case included):
//   item map     the first present of "rewards", "item_map", "itemMap": {"1": 500, "2": 1}
//   item list    "items": an object like the item map, or an array of objects with the id under the
//                first of "item_id", "itemId", "id", "item_type", "itemType" that holds a number and
//                the amount under the first of "item_count", "itemCount", "count", "amount", "value"
//                that holds a number
//   named fields "coins"/"coin", "saw"/"saws", "hammer"/"hammers", "key"/"keys", "cooler"/"coolers",
//                "magnet"/"magnets" (the first of each pair that holds a number): items 1 to 6
// A number is a JSON integer, a JSON real rounded down, or a text that is a decimal integer. Only
// amounts above 0 of items 1 to 6 are used. Integers beyond the amount range count as the largest
// amount; reals beyond it (and texts that do not fit) are not numbers and are dropped.
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/commerce/RewardGrantData.h"

namespace online {

class IGameRewardAdapter;

class RewardService {
  public:
    explicit RewardService(IGameRewardAdapter* adapter) : adapter_(adapter) {}

    // Absent for a missing (nullptr) or non-object token, or when it lists nothing.
    std::optional<RewardGrantData> BuildRewardData(const nlohmann::json* rewardToken) const;
    std::optional<RewardGrantData> BuildRewardData(const nlohmann::json& rewardToken) const {
        return BuildRewardData(&rewardToken);
    }
    // False for an absent or empty bag, or without an adapter; otherwise the adapter's answer.
    bool ApplyReward(const std::optional<RewardGrantData>& rewardData) const;
    bool ApplyReward(const nlohmann::json* rewardToken) const {
        return ApplyReward(BuildRewardData(rewardToken));
    }
    // Every entry of every non-empty bag, in order; absent when no bag had anything.
    static std::optional<RewardGrantData> MergeRewards(
        const std::vector<std::optional<RewardGrantData>>& rewards);

    // The number rules above; absent when the value is not a number.
    static std::optional<std::int32_t> ReadNumber(const nlohmann::json& value);

  private:
    IGameRewardAdapter* adapter_ = nullptr;
};

}  // namespace online
