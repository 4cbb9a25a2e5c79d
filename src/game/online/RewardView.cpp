/*
 * Joins the rewards that count into one line and floats it on the top layer. An empty map and a
 * map whose entries are all dropped differ: the first gives a text looked up by key, the second an
 * empty string, which OpenView passes on as it is.
 */
#include "game/online/RewardView.h"

#include "game/progress/MireloRewardCatalog.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/TopLayerView.h"

namespace Quillory {

std::string RewardView::BuildRewardSummary(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap) {
    if (rewardMap.empty())
        return online::ConfigCtrl::GetStringByKey(online::CustomLanguageKey::GiftCodeRewardsReceived);
    std::string summary;
    for (const auto& [id, amount] : rewardMap) {
        if (amount <= 0 || !MireloRewardCatalog::IsKnownItemId(id))
            continue;
        // Testing the text and not the index avoids a leading comma when the first entries were
        // dropped.
        if (!summary.empty())
            summary += ", ";
        summary += MireloRewardCatalog::GetDisplayName(id) + " x" + std::to_string(amount);
    }
    return summary;
}

void RewardView::OpenView(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap) {
    online::TopLayerView::FloatingTextRaw(BuildRewardSummary(rewardMap));
}

}  // namespace Quillory
