#pragma once
// What a verified purchase grants: the game merges the product's own reward with whatever the
// server's reward lists. Absent when nothing is granted.
#include <optional>

#include <nlohmann/json.hpp>

#include "online/commerce/RechargeProductDefinition.h"
#include "online/commerce/RewardGrantData.h"

namespace online {

class IPurchaseRewardResolver {
  public:
    virtual ~IPurchaseRewardResolver() = default;
    virtual std::optional<RewardGrantData> BuildMergedReward(
        const RechargeProductDefinition* definition, const nlohmann::json* serverRewardToken) const = 0;
};

}  // namespace online
