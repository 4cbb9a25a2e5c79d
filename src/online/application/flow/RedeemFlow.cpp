/*
 * Redeems a gift code in three awaited steps: a ready session, the server call, and, for Redeem,
 * the grant and save. Redeem runs the same routine as RedeemDetailed and catches its result in an
 * Answer, so both share the checks for an empty code and a missing login. The routines run on the
 * context's host and report through the callback, with failures as results too.
 */
#include "online/application/flow/RedeemFlow.h"

#include <utility>

#include "online/application/flow/Answer.h"
#include "online/application/flow/SignInFlow.h"
#include "online/commerce/RewardService.h"
#include "online/giftcode/IGiftCodeRewardAdapter.h"
#include "online/server/GameServerApi.h"

namespace online {

RedeemFlow::RedeemFlow(FlowContext& context, SignInFlow& signIn, const RewardService& rewards,
                       SaveNow saveNow)
    : context(context), signIn(signIn), rewards(rewards), saveNow(std::move(saveNow)) {
    const OnlineImports& imports = context.Imports();
    giftCodeRewardAdapter = imports.giftCodeRewardAdapter ? imports.giftCodeRewardAdapter() : nullptr;
}

RedeemFlow::~RedeemFlow() = default;

void RedeemFlow::RedeemDetailed(std::string code, RedeemCallback callback) {
    context.Host().startRoutine(RedeemDetailedRoutine(std::move(code), std::move(callback)));
}

void RedeemFlow::Redeem(std::string code, ResultCallback callback) {
    context.Host().startRoutine(RedeemRoutine(std::move(code), std::move(callback)));
}

engine::Routine RedeemFlow::RedeemDetailedRoutine(std::string code, RedeemCallback callback) {
    using Result = ServiceResult<RedeemResponseData>;
    if (code.empty()) {
        callback(Result::Fail("Redeem code cannot be empty.", 0, ""));
        co_return;
    }
    auto ready = Answer<bool>::Expect();
    {
        engine::Routine step = signIn.EnsureSessionReady(true, ready->Fill(), false);
        co_await std::move(step);
    }
    // An unfilled answer counts as not ready, the same as a false one.
    if (!ready->value.value_or(false)) {
        callback(Result::Fail("Login is required before redeeming.", 0, ""));
        co_return;
    }

    RedeemRequest request;
    request.code = code;
    auto answer = Answer<Result>::Expect();
    {
        // The request is captured by value because RenewingOnce may call this twice, the second
        // time after a whole sign-in.
        SignInFlow::ServerCall<RedeemResponseData> send = [this, request](AnswerPtr<Result> into) {
            return SendRedeem(request, into);
        };
        // A fresh sign-in is required on renewal: with false, EnsureSessionReady could hand back
        // the very token the server just answered 401 to, because it still looks valid locally.
        engine::Routine step = signIn.RenewingOnce(send, answer, true, "");
        co_await std::move(step);
    }
    // Empty here means the last wait ran out; a 401 that could not be renewed arrives as itself.
    callback(answer->value ? *answer->value : Result::Fail("Redeem request failed.", 0, ""));
}

engine::Routine RedeemFlow::SendRedeem(RedeemRequest request,
                                       AnswerPtr<ServiceResult<RedeemResponseData>> answer) {
    signIn.Server().Redeem(&context.Host(), request, answer->Fill());
    auto wait = context.ServerAnswerWait(answer);
    co_await wait;
}

engine::Routine RedeemFlow::RedeemRoutine(std::string code, ResultCallback callback) {
    auto answer = Answer<ServiceResult<RedeemResponseData>>::Expect();
    {
        engine::Routine step = RedeemDetailedRoutine(std::move(code), answer->Fill());
        co_await std::move(step);
    }
    if (answer->value && answer->value->Success) {
        // Stays false when the server reports success without data, so that case ends as an
        // invalid payload.
        bool granted = false;
        if (answer->value->Data) {
            const nlohmann::json reward(answer->value->Data->reward);
            granted = rewards.ApplyReward(&reward);
        }
        if (granted) {
            // Saved before the callback, and not at all when nothing was granted.
            saveNow("redeem_reward");
            callback(true, "");
        } else {
            callback(false, "Redeem reward payload is invalid.");
        }
        co_return;
    }
    callback(false, answer->value ? answer->value->ErrorMessage : std::string("Redeem request failed."));
}

}  // namespace online
