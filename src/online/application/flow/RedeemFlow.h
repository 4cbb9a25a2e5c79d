#pragma once
// Gift codes: the code sent to the server under a valid session (renewed once when refused) and its
// reward applied. It owns the game's gift-code reward adapter.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "online/application/flow/FlowContext.h"
#include "online/server/CloudSaveRecords.h"
#include "online/server/ServiceResult.h"

namespace online {

class IGiftCodeRewardAdapter;
class RewardService;
class SignInFlow;

class RedeemFlow {
  public:
    using ResultCallback = std::function<void(bool success, const std::string& message)>;
    using RedeemCallback = std::function<void(const ServiceResult<RedeemResponseData>&)>;
    using SaveNow = std::function<void(std::string_view reason)>;

    RedeemFlow(FlowContext& context, SignInFlow& signIn, const RewardService& rewards, SaveNow saveNow);
    ~RedeemFlow();
    RedeemFlow(const RedeemFlow&) = delete;
    RedeemFlow& operator=(const RedeemFlow&) = delete;

    IGiftCodeRewardAdapter* GiftCodeRewardAdapter() const { return giftCodeRewardAdapter.get(); }

    // The server's answer as it came (a failure when there was none).
    void RedeemDetailed(std::string code, RedeemCallback callback);
    // The server's answer with its reward applied: success only when the reward was.
    void Redeem(std::string code, ResultCallback callback);

  private:
    engine::Routine RedeemDetailedRoutine(std::string code, RedeemCallback callback);
    engine::Routine RedeemRoutine(std::string code, ResultCallback callback);
    engine::Routine SendRedeem(RedeemRequest request, AnswerPtr<ServiceResult<RedeemResponseData>> answer);

    FlowContext& context;
    SignInFlow& signIn;
    const RewardService& rewards;
    SaveNow saveNow;
    std::shared_ptr<IGiftCodeRewardAdapter> giftCodeRewardAdapter;
};

}  // namespace online
