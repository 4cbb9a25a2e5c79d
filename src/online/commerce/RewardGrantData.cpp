/*
 * Keeps a reward bag as a list searched from the front, so AddItem raises an existing entry in
 * place and appends only ids not seen before.
 */
#include "online/commerce/RewardGrantData.h"

namespace online {

std::int32_t RewardGrantData::SaturatingAdd(std::int32_t a, std::int32_t b) {
    // The 64-bit sum cannot wrap: 2147483647 + 1 is 2147483648 here and comes back as 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > MaxAmount)
        return MaxAmount;
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

void RewardGrantData::AddItem(std::int32_t itemId, std::int32_t amount) {
    if (amount <= 0)
        return;
    for (auto& [id, count] : ItemCounts)
        if (id == itemId) {
            count = SaturatingAdd(count, amount);
            return;
        }
    ItemCounts.emplace_back(itemId, amount);
}

std::int32_t RewardGrantData::Amount(std::int32_t itemId) const {
    for (const auto& [id, count] : ItemCounts)
        if (id == itemId)
            return count;
    return 0;
}

}  // namespace online
