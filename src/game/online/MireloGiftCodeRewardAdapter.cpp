/*
 * Turns gift-code rewards into item id and amount pairs, hands them to the reward catalogue for
 * granting and words their summary. A reward key is tried against a fixed list of names, then read
 * as a decimal item id; both routes end in TryResolveItemReward, which alone fills the output.
 * Granting goes item by item through ApplyReward, while the record event is raised separately by
 * OnRewardsApplied, so that call belongs after the items have been applied.
 */
#include "game/online/MireloGiftCodeRewardAdapter.h"

#include <array>
#include <charconv>
#include <utility>

#include "game/online/RewardView.h"
#include "game/progress/MireloRewardCatalog.h"
#include "game/progress/PlayerRecordEvents.h"
#include "online/support/TextCase.h"
#include "online/support/UnicodeSpace.h"

namespace Quillory {

bool MireloGiftCodeRewardAdapter::TryResolveNamedReward(std::string_view rewardKey, std::int32_t amount,
                                                        online::GiftCodeRewardItem& rewardItem) {
    static constexpr std::array<std::pair<const char*, std::int32_t>, 14> names{{
        {"coins", 1},
        {"coin", 1},
        {"gold", 1},
        {"total_coins", 1},
        {"saw", 2},
        {"saws", 2},
        {"hammer", 3},
        {"hammers", 3},
        {"key", 4},
        {"keys", 4},
        {"cooler", 5},
        {"coolers", 5},
        {"magnet", 6},
        {"magnets", 6},
    }};
    // Trimming comes first so that a key of nothing but white space counts as empty; the front()
    // call further down relies on that check.
    const std::string_view key = online::TrimUnicodeWhiteSpace(rewardKey);
    if (amount <= 0 || key.empty())
        return false;
    for (const auto& [name, itemId] : names)
        if (online::EqualsIgnoreCase(key, name))
            return TryResolveItemReward(itemId, amount, rewardItem);
    // Any other key is an item id written as an integer.
    std::string_view digits = key;
    // std::from_chars takes no leading plus, so one is removed here: "+3" is read as 3, while a
    // lone "+" leaves nothing and is refused below.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t itemId = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), itemId);
    // The whole key must be consumed: "3x" stops at the x and fails, and a number too large for 32
    // bits fails through ec.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return false;
    return TryResolveItemReward(itemId, amount, rewardItem);
}

bool MireloGiftCodeRewardAdapter::TryResolveItemReward(std::int32_t itemId, std::int32_t amount,
                                                       online::GiftCodeRewardItem& rewardItem) {
    // On refusal rewardItem is left untouched, so callers may use it only after true.
    if (amount <= 0 || !MireloRewardCatalog::IsKnownItemId(itemId))
        return false;
    rewardItem = {itemId, amount};
    return true;
}

bool MireloGiftCodeRewardAdapter::ApplyReward(const online::GiftCodeRewardItem& rewardItem) {
    return MireloRewardCatalog::ApplyRewardItem(rewardItem.ItemId, rewardItem.Amount);
}

std::string MireloGiftCodeRewardAdapter::GetRewardDisplayName(std::int32_t itemId) {
    return MireloRewardCatalog::GetDisplayName(itemId);
}

void MireloGiftCodeRewardAdapter::OnRewardsApplied(const std::vector<online::GiftCodeRewardItem>&) {
    PlayerRecordEvents::Raise();
}

std::string MireloGiftCodeRewardAdapter::BuildRewardSummary(
    const std::vector<online::GiftCodeRewardItem>& rewardMap) {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    pairs.reserve(rewardMap.size());
    for (const auto& r : rewardMap)
        pairs.emplace_back(r.ItemId, r.Amount);
    return RewardView::BuildRewardSummary(pairs);
}

}  // namespace Quillory
