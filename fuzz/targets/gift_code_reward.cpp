// The reward of a redeemed gift code, in every shape the server may send it: it resolves, through
// a game that knows six items by id and by name, to rewards above 0 only, and their totals stay
// within 32 bits with one entry per item.
#include <array>
#include <limits>
#include <string_view>

#include "FuzzSupport.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/IGiftCodeRewardAdapter.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

class SixItems final : public online::IGiftCodeRewardAdapter {
  public:
    bool TryResolveNamedReward(std::string_view key, std::int32_t amount,
                               online::GiftCodeRewardItem& item) override {
        static constexpr std::array<std::string_view, 6> Names = {"coins", "saw",    "hammer",
                                                                  "key",   "cooler", "magnet"};
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == key)
                return TryResolveItemReward(static_cast<std::int32_t>(i) + 1, amount, item);
        return false;
    }
    bool TryResolveItemReward(std::int32_t id, std::int32_t amount,
                              online::GiftCodeRewardItem& item) override {
        if (id < 1 || id > 6)
            return false;
        item = {id, amount};
        return true;
    }
    bool ApplyReward(const online::GiftCodeRewardItem&) override { return true; }
    std::string GetRewardDisplayName(std::int32_t id) override { return "item " + std::to_string(id); }
    void OnRewardsApplied(const std::vector<online::GiftCodeRewardItem>&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::GiftCodeRedeemService;
    const online::Json token = online::Json::parse(fuzz::Text(data, size), nullptr, false);
    if (token.is_discarded())
        return 0;
    SixItems game;
    const auto rewards = GiftCodeRedeemService::ResolveRewards(&token, &game);
    for (const auto& r : rewards)
        Check(r.ItemId >= 1 && r.ItemId <= 6 && r.Amount > 0);
    // Every reward twice: the totals saturate instead of wrapping.
    auto doubled = rewards;
    doubled.insert(doubled.end(), rewards.begin(), rewards.end());
    const auto totals = GiftCodeRedeemService::BuildRewardMap(doubled);
    for (std::size_t i = 0; i < totals.size(); ++i) {
        Check(totals[i].Amount > 0);
        for (std::size_t j = 0; j < i; ++j)
            Check(totals[j].ItemId != totals[i].ItemId);
    }
    (void)GiftCodeRedeemService::BuildRewardSummary(totals, &game);
    return 0;
}
