#pragma once
// Redeeming a gift code: asks the server through the online flow, reads the reward it returns into
// game rewards, grants them, saves progress to the cloud and says what happened.
//
// Reading the server's `reward` (the first rule that gives something wins):
//   1. an object with "rewards", "item_map" or "itemMap" (the first present) holding an object: each
//      member is a named reward, {"coins": 100};
//   2. the value is itself one reward object, {"item_id": 1, "count": 100}: its id is the first of
//      ItemFieldNames and its amount the first of AmountFieldNames that holds a positive integer;
//   3. an array: each element that is a reward object;
//   4. an object: each member is a named reward.
// A positive integer is a JSON integer, a JSON real rounded down or a decimal text (blanks around it
// and a sign allowed), above 0 and within 32 bits. Rewards the game does not know are skipped.
//
// Nothing is granted unless the server reported success and at least one reward resolved. A reward
// the game cannot grant makes the outcome a failure (the others stay granted and are saved).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"
#include "online/giftcode/GiftCodeRewardItem.h"
#include "online/server/CloudSaveRecords.h"
#include "online/server/ServiceResult.h"

namespace online {

class IGiftCodeRewardAdapter;

class GiftCodeRedeemService {
  public:
    static constexpr std::array<const char*, 5> ItemFieldNames = {"itemId", "item_id", "itemType",
                                                                  "item_type", "id"};
    static constexpr std::array<const char*, 6> AmountFieldNames = {"itemCount", "item_count", "amount",
                                                                    "count",     "num",        "value"};
    static constexpr const char* CloudSaveReason = "gift_code_reward";

    using RedeemCallback = std::function<void(const ServiceResult<RedeemResponseData>&)>;
    // How the service reaches the online flow. redeemDetailed starts a redeem and answers false when
    // none could be started (its callback then never comes); saveCloudSaveNow asks for an upload.
    // Unset members go to the runtime facade (GoogleSdkRuntime); tests put stand-ins here.
    struct Backend {
        std::function<bool(const std::string& code, RedeemCallback callback)> redeemDetailed;
        std::function<void(std::string_view reason)> saveCloudSaveNow;
    };
    static Backend& CurrentBackend();

    GiftCodeRedeemService() = delete;

    // The routine to run (on a host that outlives the dialog: a code the server accepted is granted
    // whatever happens to the dialog); it ends by calling `callback` once.
    static engine::Routine Redeem(std::string code, std::shared_ptr<IGiftCodeRewardAdapter> rewardAdapter,
                                  std::function<void(const GiftCodeRedeemOutcome&)> callback);

    static std::vector<GiftCodeRewardItem> ResolveRewards(const Json* rewardToken,
                                                          IGiftCodeRewardAdapter* rewardAdapter);
    // Item id -> total amount, ids in the order they first appear; totals stop at the 32-bit limit.
    static std::vector<GiftCodeRewardItem> BuildRewardMap(const std::vector<GiftCodeRewardItem>& rewards);
    // "Coins x150, Saw x2": display name, "x", total; "" without rewards or adapter.
    static std::string BuildRewardSummary(const std::vector<GiftCodeRewardItem>& rewards,
                                          IGiftCodeRewardAdapter* rewardAdapter);
    static std::string GetLocalizedText(std::string_view key, std::string_view fallback);
    static bool TryReadPositiveInt(const Json& value, std::int32_t& result);
};

}  // namespace online
