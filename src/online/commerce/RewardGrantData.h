#pragma once
// A bag of reward items: item id (1 coins, 2 saw, 3 hammer, 4 key, 5 cooler, 6 magnet; the server's
// numbers) to amount, in the order the items were first added.
//
// Amounts come from the network and are not trusted: an amount only ever grows up to MaxAmount
// (sums saturate there instead of wrapping), and an amount of 0 or less is not added.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace online {

class RewardGrantData {
  public:
    static constexpr std::int32_t MaxAmount = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t FirstItemId = 1;
    static constexpr std::int32_t LastItemId = 6;

    std::vector<std::pair<std::int32_t, std::int32_t>> ItemCounts;

    bool HasAnyReward() const { return !ItemCounts.empty(); }
    void AddItem(std::int32_t itemId, std::int32_t amount);
    // The amount of one item, 0 when the bag has none.
    std::int32_t Amount(std::int32_t itemId) const;

    // a + b, held at MaxAmount (both are positive here).
    static std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);
};

}  // namespace online
