#pragma once
// What a store purchase gives: the base coins of its product (by product id, else by slot, both from
// the shipped product table), merged with whatever the server's reward lists. When both list coins,
// the amounts add up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/commerce/RechargeProductDefinition.h"
#include "online/commerce/RewardGrantData.h"

namespace online {
class RewardService;
}

namespace Quillory {

class MireloPurchaseRewardResolver final : public online::IPurchaseRewardResolver {
  public:
    static const std::vector<std::pair<std::string, std::int32_t>>& CoinsByProductId();
    static const std::vector<std::pair<std::int32_t, std::int32_t>>& CoinsBySlot();

    // Without a reward service the server's reward is read and merged by a service of its own.
    explicit MireloPurchaseRewardResolver(const online::RewardService* rewardService = nullptr)
        : rewardService_(rewardService) {}

    std::optional<online::RewardGrantData> BuildMergedReward(
        const online::RechargeProductDefinition* definition,
        const nlohmann::json* serverRewardToken) const override;
    std::optional<online::RewardGrantData> BuildBaseReward(
        const online::RechargeProductDefinition* definition) const;
    static std::optional<std::int32_t> TryGetBaseCoins(std::string_view productId);

  private:
    const online::RewardService* rewardService_ = nullptr;
};

}  // namespace Quillory
