/*
 * Has the reward catalog turn the pairs into one summary text, then floats it on the top layer.
 */
#include "game/views/RewardView.h"

#include "game/progress/MireloRewardCatalog.h"
#include "online/ui/TopLayerView.h"

namespace Quillory {

void RewardView::OpenView(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewardMap) {
    online::TopLayerView::FloatingTextRaw(MireloRewardCatalog::BuildRewardSummary(rewardMap));
}

}  // namespace Quillory
