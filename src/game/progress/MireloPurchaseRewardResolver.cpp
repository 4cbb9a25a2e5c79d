/*
 * Works out the reward bag of a recharge purchase, in which coins are item 1. Two constant tables
 * give the base coins: the product id is looked up first, and the slot number is the fallback. The
 * base bag and the bag read from the server's token then go to RewardService, which merges them.
 */
#include "game/progress/MireloPurchaseRewardResolver.h"

#include "online/commerce/RewardService.h"

namespace Quillory {

// Holds the same nine amounts as CoinsBySlot, so a changed amount belongs in both:
// "com.tessivane.gp499" and slot 2 each give 800.
const std::vector<std::pair<std::string, std::int32_t>>& MireloPurchaseRewardResolver::CoinsByProductId() {
    static const std::vector<std::pair<std::string, std::int32_t>> table{
        {"com.tessivane.gp99", 150},     {"com.tessivane.gp499", 800},    {"com.tessivane.gp999", 1680},
        {"com.tessivane.gp1499", 2560},  {"com.tessivane.gp1999", 3840},  {"com.tessivane.gp2999", 6400},
        {"com.tessivane.gp4999", 12800}, {"com.tessivane.gp9999", 25600}, {"com.tessivane.gp19999", 51200}};
    return table;
}

const std::vector<std::pair<std::int32_t, std::int32_t>>& MireloPurchaseRewardResolver::CoinsBySlot() {
    static const std::vector<std::pair<std::int32_t, std::int32_t>> table{
        {1, 150}, {2, 800}, {3, 1680}, {4, 2560}, {5, 3840}, {6, 6400}, {7, 12800}, {8, 25600}, {9, 51200}};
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
    if (const std::string& id = definition->ProductIdOrEmpty(); !id.empty())
        coins = TryGetBaseCoins(id).value_or(0);
    // Reached for an empty id and for an id the table lacks. An unlisted id with SlotId 3
    // therefore still gives 1680, while an unlisted slot leaves 0 and no bag is built.
    if (coins <= 0)
        for (const auto& [slot, amount] : CoinsBySlot())
            if (slot == definition->SlotId)
                coins = amount;
    if (coins <= 0)
        return std::nullopt;
    online::RewardGrantData bag;
    bag.AddItem(1, coins);
    return bag;
}

std::optional<online::RewardGrantData> MireloPurchaseRewardResolver::BuildMergedReward(
    const online::RechargeProductDefinition* definition, const nlohmann::json* serverRewardToken) const {
    // Declared before the reference that may bind to it, so it outlives every use of `service` in
    // this call.
    const online::RewardService own(nullptr);
    const online::RewardService& service = rewardService_ ? *rewardService_ : own;
    return online::RewardService::MergeRewards(
        {BuildBaseReward(definition), service.BuildRewardData(serverRewardToken)});
}

}  // namespace Quillory
