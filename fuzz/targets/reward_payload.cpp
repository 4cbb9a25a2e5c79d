// Reward payloads from the server: any JSON grants only items 1 to 6 in amounts above 0, and
// merging bags saturates instead of wrapping.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "online/commerce/RewardService.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::RewardGrantData;
    using online::RewardService;
    const auto token = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
    if (token.is_discarded())
        return 0;
    const RewardService service(nullptr);
    const auto bag = service.BuildRewardData(token);
    Check(!service.ApplyReward(bag));  // no adapter: nothing is granted
    if (!bag)
        return 0;
    Check(bag->HasAnyReward());
    for (std::size_t i = 0; i < bag->ItemCounts.size(); ++i) {
        const auto [id, amount] = bag->ItemCounts[i];
        Check(id >= RewardGrantData::FirstItemId && id <= RewardGrantData::LastItemId && amount > 0);
        for (std::size_t j = 0; j < i; ++j)
            Check(bag->ItemCounts[j].first != id);
    }
    const auto merged = RewardService::MergeRewards({bag, std::nullopt, bag});
    Check(merged && merged->ItemCounts.size() == bag->ItemCounts.size());
    for (const auto& [id, amount] : bag->ItemCounts)
        Check(merged->Amount(id) == RewardGrantData::SaturatingAdd(amount, amount));
    return 0;
}
