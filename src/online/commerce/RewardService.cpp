/*
 * Gathers reward entries from the item map, the item list and the named fields into one bag, each
 * collector returning how many entries it accepted. Values pass through ReadNumber and then Add,
 * which screens id and amount before the bag changes. BuildRewardData runs the three collectors
 * and uses their total to tell a reward from nothing. ApplyReward passes a finished bag to the
 * adapter, and MergeRewards joins several bags into one.
 */
#include "online/commerce/RewardService.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "online/commerce/IGameRewardAdapter.h"
#include "online/support/TextCase.h"

namespace online {

namespace {

using Json = nlohmann::json;

constexpr std::int32_t MaxAmount = RewardGrantData::MaxAmount;

bool IsRewardItem(std::int32_t id) {
    return id >= RewardGrantData::FirstItemId && id <= RewardGrantData::LastItemId;
}

// Accepts " +7 " as 7 and "-3" as -3. The plus sign is removed by hand because std::from_chars
// does not take one, and the end check refuses text with a remainder, such as "12a" or "1.5".
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    text = TrimAscii(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return out;
}

// Adds one entry when its id is a reward item and its amount is above 0; true when it did.
bool Add(RewardGrantData& bag, std::int32_t id, std::int32_t amount) {
    if (!IsRewardItem(id) || amount <= 0)
        return false;
    bag.AddItem(id, amount);
    return true;
}

// Keys are compared as numbers, not as text, so {"1": 5, "01": 2} counts as two accepted entries
// and leaves 7 of item 1 in the bag.
int CollectMap(const Json& map, RewardGrantData& bag) {
    if (!map.is_object())
        return 0;
    int added = 0;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::optional<std::int32_t> id = ParseDecimal(it.key());
        const std::optional<std::int32_t> amount = RewardService::ReadNumber(it.value());
        if (id && amount && Add(bag, *id, *amount))
            ++added;
    }
    return added;
}

// The first of `names` present in `object` whose value is a number.
template <std::size_t N>
std::optional<std::int32_t> FirstNumber(const Json& object, const std::array<const char*, N>& names) {
    // A present name that holds no number does not end the search: {"item_id": null, "id": 3}
    // gives 3. A zero does end it, so {"item_count": 0, "count": 5} gives 0 and Add then refuses
    // the entry.
    for (const char* name : names) {
        const auto it = object.find(name);
        if (it == object.end())
            continue;
        if (auto n = RewardService::ReadNumber(*it))
            return n;
    }
    return std::nullopt;
}

int CollectItemMap(const Json& token, RewardGrantData& bag) {
    for (const char* name : {"rewards", "item_map", "itemMap"}) {
        const auto it = token.find(name);
        // Presence alone decides here. With "rewards": null, a filled "item_map" beside it is not
        // looked at.
        if (it != token.end())
            return CollectMap(*it, bag);
    }
    return 0;
}

int CollectItemList(const Json& token, RewardGrantData& bag) {
    const auto it = token.find("items");
    if (it == token.end() || it->is_null())
        return 0;
    if (it->is_object())
        return CollectMap(*it, bag);
    if (!it->is_array())
        return 0;
    static constexpr std::array<const char*, 5> IdNames{"item_id", "itemId", "id", "item_type", "itemType"};
    static constexpr std::array<const char*, 5> AmountNames{"item_count", "itemCount", "count", "amount",
                                                            "value"};
    int added = 0;
    for (const Json& entry : *it) {
        if (!entry.is_object())
            continue;
        const std::optional<std::int32_t> id = FirstNumber(entry, IdNames);
        const std::optional<std::int32_t> amount = FirstNumber(entry, AmountNames);
        if (id && amount && Add(bag, *id, *amount))
            ++added;
    }
    return added;
}

// The row index plus 1 is the item id, so "hammer" at index 2 becomes item 3. Reordering the rows
// would grant different items.
int CollectNamedFields(const Json& token, RewardGrantData& bag) {
    static constexpr std::array<std::array<const char*, 2>, 6> Names{{{"coins", "coin"},
                                                                      {"saw", "saws"},
                                                                      {"hammer", "hammers"},
                                                                      {"key", "keys"},
                                                                      {"cooler", "coolers"},
                                                                      {"magnet", "magnets"}}};
    int added = 0;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const std::optional<std::int32_t> amount = FirstNumber(token, Names[i]);
        if (amount && Add(bag, static_cast<std::int32_t>(i) + 1, *amount))
            ++added;
    }
    return added;
}

}  // namespace

std::optional<std::int32_t> RewardService::ReadNumber(const Json& value) {
    // The unsigned test has to come first, because is_number_integer is also true for unsigned
    // values and the signed read could not hold the largest of them. 3000000000 is returned as
    // 2147483647.
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(MaxAmount) ? MaxAmount : static_cast<std::int32_t>(n);
    }
    if (value.is_number_integer()) {
        const std::int64_t n = value.get<std::int64_t>();
        if (n > MaxAmount)
            return MaxAmount;
        if (n < std::numeric_limits<std::int32_t>::min())
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(n);
    }
    if (value.is_number_float()) {
        // Rounding goes towards negative infinity, so 2.9 gives 2 and -0.5 gives -1. The range is
        // checked before the cast, since converting a double that does not fit is undefined.
        const double d = std::floor(value.get<double>());
        if (!std::isfinite(d) || d > static_cast<double>(MaxAmount) ||
            d < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
            return std::nullopt;
        return static_cast<std::int32_t>(d);
    }
    if (value.is_string())
        return ParseDecimal(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<RewardGrantData> RewardService::BuildRewardData(const Json* rewardToken) const {
    if (!rewardToken || !rewardToken->is_object())
        return std::nullopt;
    RewardGrantData bag;
    // The shapes add up instead of replacing one another: {"item_map": {"1": 500}, "coins": 20}
    // gives 520 of item 1.
    int added = CollectItemMap(*rewardToken, bag);
    added += CollectItemList(*rewardToken, bag);
    added += CollectNamedFields(*rewardToken, bag);
    if (added == 0)
        return std::nullopt;
    return bag;
}

bool RewardService::ApplyReward(const std::optional<RewardGrantData>& rewardData) const {
    // The adapter is a plain pointer that this class never deletes, so whoever supplies it must
    // keep it alive for as long as rewards are applied.
    if (!rewardData || !rewardData->HasAnyReward() || !adapter_)
        return false;
    return adapter_->ApplyReward(*rewardData);
}

std::optional<RewardGrantData> RewardService::MergeRewards(
    const std::vector<std::optional<RewardGrantData>>& rewards) {
    RewardGrantData merged;
    bool any = false;
    for (const std::optional<RewardGrantData>& bag : rewards) {
        if (!bag || !bag->HasAnyReward())
            continue;
        any = true;
        // Ids are taken over as they are, without the 1 to 6 check that Add makes. AddItem still
        // skips amounts of 0 or less and caps the sums.
        for (const auto& [id, amount] : bag->ItemCounts)
            merged.AddItem(id, amount);
    }
    if (!any)
        return std::nullopt;
    return merged;
}

}  // namespace online
