/*
 * Works out what a store purchase grants by merging the product's own coins with the server's
 * reward. BuildMergedReward asks BuildBaseReward for the first part, which looks up the product id
 * and falls back to the slot. The two lookup tables are built from the shipped product table on
 * first use and then shared by every resolver, so later changes to that table would not show up in
 * them.
 */
#include "game/online/MireloPurchaseRewardResolver.h"

#include "game/progress/ProductTable.h"
#include "online/commerce/RewardService.h"

namespace Quillory {

// Both tables come from the shipped product table, read once.
const std::vector<std::pair<std::string, std::int32_t>>& MireloPurchaseRewardResolver::CoinsByProductId() {
    static const std::vector<std::pair<std::string, std::int32_t>> table = [] {
        std::vector<std::pair<std::string, std::int32_t>> coins;
        // Rows without an id or without coins are left out, so a hit in this table is always a
        // positive amount.
        for (const ProductRow& row : ProductTable::Shipped().Rows())
            if (!row.productId.empty() && row.baseCoins > 0)
                coins.emplace_back(row.productId, row.baseCoins);
        return coins;
    }();
    return table;
}

const std::vector<std::pair<std::int32_t, std::int32_t>>& MireloPurchaseRewardResolver::CoinsBySlot() {
    static const std::vector<std::pair<std::int32_t, std::int32_t>> table = [] {
        std::vector<std::pair<std::int32_t, std::int32_t>> coins;
        // Slots of 0 or less are left out, so a definition without a positive slot finds nothing
        // here.
        for (const ProductRow& row : ProductTable::Shipped().Rows())
            if (row.slotId > 0 && row.baseCoins > 0)
                coins.emplace_back(row.slotId, row.baseCoins);
        return coins;
    }();
    return table;
}

std::optional<std::int32_t> MireloPurchaseRewardResolver::TryGetBaseCoins(std::string_view productId) {
    for (const auto& [id, coins] : CoinsByProductId())
        if (id == productId)
            return coins;
    return std::nullopt;
}

std::optional<online::RewardGrantData> MireloPurchaseRewardResolver::BuildBaseReward(
    const online::RechargeProductDefinition* definition) const {
    if (!definition)
        return std::nullopt;
    std::int32_t coins = 0;
    // An unknown id becomes 0, which is what sends the search on to the slot.
    if (const std::string& id = definition->ProductIdOrEmpty(); !id.empty())
        coins = TryGetBaseCoins(id).value_or(0);
    // The loop runs to the end, so the last row of a slot counts: rows (3, 500) and (3, 800) give
    // 800 for slot 3.
    if (coins <= 0)
        for (const auto& [slot, amount] : CoinsBySlot())
            if (slot == definition->SlotId)
                coins = amount;
    if (coins <= 0)
        return std::nullopt;
    online::RewardGrantData bag;
    // Item id 1 is coins, the same id that gift codes use.
    bag.AddItem(1, coins);
    return bag;
}

std::optional<online::RewardGrantData> MireloPurchaseRewardResolver::BuildMergedReward(
    const online::RechargeProductDefinition* definition, const nlohmann::json* serverRewardToken) const {
    // Declared outside the choice below so that the reference stays valid through the merge.
    const online::RewardService own(nullptr);
    const online::RewardService& service = rewardService_ ? *rewardService_ : own;
    // A null definition yields no base part, yet the server's part still goes into the merge.
    return online::RewardService::MergeRewards(
        {BuildBaseReward(definition), service.BuildRewardData(serverRewardToken)});
}

}  // namespace Quillory
