/*
 * Redeems a gift code and gives the player what it brings. Redeem sends the code to the installed
 * backend or else to GoogleSdkRuntime, waits for the answer, lets ResolveRewards turn the reward
 * JSON into items, applies them one by one through the adapter and requests a cloud save. Each
 * path that runs to its end reports one outcome to the callback. Amounts and ids pass through
 * TryReadPositiveInt, while the adapter decides which items exist. The backend hooks are static
 * state shared by all redemptions.
 */
#include "online/giftcode/GiftCodeRedeemService.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/giftcode/IGiftCodeRewardAdapter.h"
#include "online/support/UnicodeSpace.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"

namespace online {
namespace {

constexpr std::int32_t MaxAmount = std::numeric_limits<std::int32_t>::max();

std::string FailedRetryText() {
    return GiftCodeRedeemService::GetLocalizedText(CustomLanguageKey::GiftCodeFailedRetry,
                                                   "Redeem failed. Please try again later");
}

// The first of `names` whose member holds a positive integer, or -1.
template <std::size_t N>
std::int32_t GetIntValue(const Json& object, const std::array<const char*, N>& names) {
    for (const char* name : names) {
        auto it = object.find(name);
        std::int32_t value = 0;
        // A member that is present but unusable does not end the search; the next name is tried.
        // Since accepted values are above 0, -1 cannot be mistaken for one.
        if (it != object.end() && GiftCodeRedeemService::TryReadPositiveInt(*it, value))
            return value;
    }
    return -1;
}

bool TryResolveSingleRewardToken(const Json& token, IGiftCodeRewardAdapter& adapter,
                                 GiftCodeRewardItem& out) {
    if (!token.is_object())
        return false;
    const std::int32_t itemId = GetIntValue(token, GiftCodeRedeemService::ItemFieldNames);
    const std::int32_t amount = GetIntValue(token, GiftCodeRedeemService::AmountFieldNames);
    if (itemId <= 0 || amount <= 0)
        return false;
    // The adapter has the last word, so a well-formed id and amount can still give no reward.
    return adapter.TryResolveItemReward(itemId, amount, out);
}

void AddNamedRewards(const Json& object, IGiftCodeRewardAdapter& adapter,
                     std::vector<GiftCodeRewardItem>& out) {
    // In the server's member order; a key of nothing but white space names nothing.
    for (const auto& [key, value] : object.items()) {
        const std::string_view name = TrimUnicodeWhiteSpace(key);
        std::int32_t amount = 0;
        // Members without a positive amount are passed over before the adapter is asked, so text
        // such as "message": "ok" does no harm. Two keys that name the same item give two entries;
        // BuildRewardMap is what adds them up.
        if (name.empty() || !GiftCodeRedeemService::TryReadPositiveInt(value, amount))
            continue;
        GiftCodeRewardItem item;
        if (adapter.TryResolveNamedReward(name, amount, item))
            out.push_back(item);
    }
}

}  // namespace

std::string IGiftCodeRewardAdapter::BuildRewardSummary(const std::vector<GiftCodeRewardItem>& rewardMap) {
    // Passing this makes the shared summary code ask this adapter for the display names.
    return GiftCodeRedeemService::BuildRewardSummary(rewardMap, this);
}

// Handed out by mutable reference so that hooks can be installed. Redeem reads each hook when it
// needs it and uses GoogleSdkRuntime for one that is not set.
GiftCodeRedeemService::Backend& GiftCodeRedeemService::CurrentBackend() {
    static Backend backend;
    return backend;
}

std::string GiftCodeRedeemService::GetLocalizedText(std::string_view key, std::string_view fallback) {
    std::string text = ConfigCtrl::GetStringByKey(key);
    // An empty text counts as missing, so a key with an empty translation also shows the fallback.
    return text.empty() ? std::string(fallback) : text;
}

// Accepts 1 to MaxAmount from a JSON number or a decimal text, and leaves result untouched on
// failure.
bool GiftCodeRedeemService::TryReadPositiveInt(const Json& value, std::int32_t& result) {
    std::int64_t v = 0;
    // Tested first because is_number_integer is also true for unsigned values. The limit is
    // applied before the value is converted to signed.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(MaxAmount))
            return false;
        v = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        v = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // Rounds down, then checks the range before the cast, which would be undefined for a value
        // that does not fit: 2.9 gives 2, while 0.9 becomes 0 and is refused.
        const double d = std::floor(value.get<double>());
        if (!std::isfinite(d) || d < 1.0 || d > static_cast<double>(MaxAmount))
            return false;
        v = static_cast<std::int64_t>(d);
    } else if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        constexpr std::string_view blanks = " \t\r\n\f\v";
        const auto first = s.find_first_not_of(blanks);
        if (first == std::string::npos)
            return false;
        const auto last = s.find_last_not_of(blanks);
        std::string_view digits(s.data() + first, last - first + 1);
        bool negative = false;
        // The sign is removed by hand because from_chars takes no plus sign, nor a minus for an
        // unsigned type. "+5" gives 5.
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        // A lone sign leaves nothing to read, so emptiness is tested before front() is called. A
        // second sign, as in "+-5", is refused too.
        if (digits.empty() || digits.front() < '0' || digits.front() > '9')
            return false;
        std::uint64_t u = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u);
        if (ec != std::errc() || end != digits.data() + digits.size() || negative ||
            u > static_cast<std::uint64_t>(MaxAmount))
            return false;  // not a number, beyond 32 bits, or not above 0
        v = static_cast<std::int64_t>(u);
    } else {
        return false;
    }
    // Catches zero and negative values from the integer branches and the text "0".
    if (v <= 0 || v > MaxAmount)
        return false;
    result = static_cast<std::int32_t>(v);
    return true;
}

// Tries the shapes in a fixed order: a wrapped map, a single item, an array of items, then the
// object's own members as names. The first shape that yields something wins, so shapes are not
// added together.
std::vector<GiftCodeRewardItem> GiftCodeRedeemService::ResolveRewards(const Json* rewardToken,
                                                                      IGiftCodeRewardAdapter* rewardAdapter) {
    std::vector<GiftCodeRewardItem> rewards;
    if (!rewardToken || !rewardAdapter)
        return rewards;
    const Json& token = *rewardToken;
    IGiftCodeRewardAdapter& adapter = *rewardAdapter;

    if (token.is_object()) {
        for (const char* name : {"rewards", "item_map", "itemMap"}) {
            auto it = token.find(name);
            if (it == token.end())
                continue;
            if (it->is_object())
                AddNamedRewards(*it, adapter, rewards);
            // Only the first name present is considered, even when its value is no object. With
            // {"rewards": null, "item_map": {"1": 5}} the map is not read.
            break;
        }
        if (!rewards.empty())
            return rewards;
    }
    GiftCodeRewardItem single;
    // Arrays are refused by this call and go on to the loop below.
    if (TryResolveSingleRewardToken(token, adapter, single)) {
        rewards.push_back(single);
        return rewards;
    }
    if (token.is_array()) {
        for (const auto& element : token) {
            GiftCodeRewardItem item;
            // Elements that do not resolve are left out without failing the others.
            if (TryResolveSingleRewardToken(element, adapter, item))
                rewards.push_back(item);
        }
        return rewards;
    }
    if (token.is_object())
        AddNamedRewards(token, adapter, rewards);
    return rewards;
}

// Adds up amounts per ItemId, in order of first appearance. Other fields come from the first entry
// of each item.
std::vector<GiftCodeRewardItem> GiftCodeRedeemService::BuildRewardMap(
    const std::vector<GiftCodeRewardItem>& rewards) {
    std::vector<GiftCodeRewardItem> totals;
    for (const auto& r : rewards) {
        if (r.Amount <= 0)
            continue;
        auto it =
            std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.ItemId == r.ItemId; });
        if (it == totals.end()) {
            totals.push_back(r);
            continue;
        }
        // The sum is made in 64 bits so it cannot overflow before it is capped: 2147483647 + 5
        // stays 2147483647.
        it->Amount = static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(it->Amount) + r.Amount, MaxAmount));
    }
    return totals;
}

std::string GiftCodeRedeemService::BuildRewardSummary(const std::vector<GiftCodeRewardItem>& rewards,
                                                      IGiftCodeRewardAdapter* rewardAdapter) {
    if (rewards.empty() || !rewardAdapter)
        return "";
    const std::string separator = GetLocalizedText(CustomLanguageKey::GiftCodeRewardSeparator, ", ");
    std::string summary;
    // With display names A and B for items 1 and 2, amounts 50 of item 1, 1 of item 2 and 25 of
    // item 1 give "Ax75, Bx1" with the fallback separator.
    for (const auto& entry : BuildRewardMap(rewards)) {
        if (!summary.empty())
            summary += separator;
        summary += rewardAdapter->GetRewardDisplayName(entry.ItemId) + "x" + std::to_string(entry.Amount);
    }
    return summary;
}

// A coroutine: code, adapter and callback are taken by value so that they live in its frame across
// the wait.
engine::Routine GiftCodeRedeemService::Redeem(std::string code,
                                              std::shared_ptr<IGiftCodeRewardAdapter> rewardAdapter,
                                              std::function<void(const GiftCodeRedeemOutcome&)> callback) {
    GiftCodeRedeemOutcome outcome;
    auto report = [&] {
        if (callback)
            callback(outcome);
    };
    // Checked before anything is sent, so without an adapter no code reaches the backend.
    if (!rewardAdapter) {
        outcome.Message = FailedRetryText();
        report();
        co_return;
    }

    struct Pending {
        bool done = false;
        std::optional<ServiceResult<RedeemResponseData>> result;
    };
    // Shared with the answer callback, so the callback still has valid storage if it runs after
    // this coroutine is gone.
    auto pending = std::make_shared<Pending>();
    RedeemCallback onResult = [pending](const ServiceResult<RedeemResponseData>& r) {
        pending->result = r;
        pending->done = true;
    };
    bool started = false;
    if (const Backend& backend = CurrentBackend(); backend.redeemDetailed) {
        // False means the request did not start, so the wait is skipped. After true the hook has
        // to call back, because the wait below is for done alone.
        started = backend.redeemDetailed(code, std::move(onResult));
    } else if (GoogleSdkRuntime::BootstrapFlow()) {
        GoogleSdkRuntime::RedeemDetailed(code, std::move(onResult));
        started = true;
    }
    if (started) {
        // An answer given during the call itself has already set done by this point.
        auto answered = engine::WaitUntil::owning([pending] { return pending->done; });
        co_await answered;
    }

    // Reached without a result when no request was started.
    if (!pending->result) {
        outcome.Message = FailedRetryText();
        report();
        co_return;
    }
    const auto& result = *pending->result;
    if (!result.Success) {
        outcome.Message = result.ErrorMessage.empty() ? FailedRetryText() : result.ErrorMessage;
        report();
        co_return;
    }

    // Missing data becomes a null token, for which ResolveRewards returns an empty list, so it
    // ends in the invalid reward message below.
    const Json* reward = result.Data ? &result.Data->reward : nullptr;
    const auto rewards = ResolveRewards(reward, rewardAdapter.get());
    if (rewards.empty()) {
        outcome.Message =
            GetLocalizedText(CustomLanguageKey::GiftCodeInvalidReward,
                             "This gift code cannot be used right now. Please try again later.");
        report();
        co_return;
    }

    std::vector<GiftCodeRewardItem> granted;
    for (const auto& r : rewards)
        if (rewardAdapter->ApplyReward(r))
            granted.push_back(r);
    if (!granted.empty()) {
        // The adapter is told before the save is requested, and neither happens when nothing was
        // granted.
        rewardAdapter->OnRewardsApplied(granted);
        if (CurrentBackend().saveCloudSaveNow)
            CurrentBackend().saveCloudSaveNow(CloudSaveReason);
        else
            GoogleSdkRuntime::SaveCloudSaveNow(CloudSaveReason);
    }
    outcome.Rewards = granted;
    // rewards is not empty here, so equal sizes mean that every reward was applied. If 2 of 3
    // were, the outcome lists those 2 but carries the failure text.
    if (granted.size() == rewards.size()) {
        outcome.IsSuccess = true;
        outcome.Message = BuildRewardSummary(granted, rewardAdapter.get());
    } else {
        outcome.Message = GetLocalizedText(CustomLanguageKey::GiftCodeRewardNotApplied,
                                           "Redeem failed. The reward could not be added to your progress.");
    }
    report();
}

}  // namespace online
