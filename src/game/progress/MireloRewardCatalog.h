#pragma once
// The reward items the online layer and the game agree on (the server uses the same numbers), how
// each is applied to the player's record, and the summary text shown after a grant.
//
//   1 "Coins"  coin balance    2 "Saw"    saw count      3 "Hammer"  hammer count
//   4 "Key"    key count       5 "Cooler" cooler count   6 "Magnet"  magnet count
//
// Any other id is not a reward item and is never granted. Amounts come from the network: the balance
// never goes past PlayerData::MaxCoins nor a tool count past PlayerData::MaxToolCount; the part of
// an amount that would carry it further is dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/progress/RewardType.h"

namespace Quillory {

class MireloRewardCatalog {
  public:
    MireloRewardCatalog() = delete;

    static const std::vector<std::pair<std::int32_t, std::string>>& Names();
    static bool IsKnownItemId(std::int32_t itemId);
    static std::optional<RewardType> TryGetRewardType(std::int32_t itemId);
    // The item's name, or "Item " followed by the id.
    static std::string GetDisplayName(std::int32_t itemId);
    // Adds the amount to the item's balance or count, stored at once; false for an unknown id or an
    // amount of 0 or less.
    static bool ApplyRewardItem(std::int32_t itemId, std::int32_t amount);
    // Stores the first-run record (500 coins, one of each tool) when none is stored.
    static void EnsurePlayerData();
};

}  // namespace Quillory
