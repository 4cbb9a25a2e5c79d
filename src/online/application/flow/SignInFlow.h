#pragma once
// Sign-in and the game-server session: the sign-in (silent first, then the sign-in screen), the
// legal-consent gate, the session and the server calls it signs, the account the session's progress
// belongs to, sign-out. It owns the session, the transport, the server API, the sign-in provider and
// the legal locale. Its routines run on the context's host.
//
// Every flow that calls the server renews a refused session through RenewingOnce, the one place the
// answer 401 leads to a new sign-in and a second call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "online/application/flow/Answer.h"
#include "online/application/flow/FlowContext.h"
#include "online/auth/PlatformSignInResult.h"
#include "online/server/LegalRecords.h"
#include "online/server/ServiceResult.h"

namespace online {

class GameServerApi;
class IInteractiveSignInScreen;
class ILegalLocaleProvider;
class ILoginProvider;
class INetworkClient;
class JwtSession;

class SignInFlow {
  public:
    using BoolCallback = std::function<void(bool)>;
    using ResultCallback = std::function<void(bool success, const std::string& message)>;
    using LegalBundle = std::shared_ptr<const LoginLegalBundleResponseData>;
    // One server call that fills its answer (none when the wait ran out).
    template <class T>
    using ServerCall = std::function<engine::Routine(AnswerPtr<ServiceResult<T>>)>;

    static constexpr std::int64_t JwtRefreshWindowSeconds = 3600;
    // Bounds of the waits on the sign-in provider, in unscaled seconds.
    static constexpr double SignInWaitSeconds = 200.0;
    static constexpr double SignOutWaitSeconds = 40.0;

    explicit SignInFlow(FlowContext& context);
    ~SignInFlow();
    SignInFlow(const SignInFlow&) = delete;
    SignInFlow& operator=(const SignInFlow&) = delete;

    JwtSession& Session() const { return *jwtSession; }
    GameServerApi& Server() const { return *gameServerApi; }
    bool HasValidSession() const;
    bool IsAuthFlowRunning() const { return authFlowRunning; }
    void InitializeProvider();

    // A session that the server accepts, signing in when there is none (or when `requireFreshSignIn`
    // asks for a new one); `allowInteractive` lets it show the sign-in screen. Answers once.
    engine::Routine EnsureSessionReady(bool allowInteractive, BoolCallback callback, bool requireFreshSignIn);
    // Sends `call`; when the server refused the session (401) renews it (`requireFreshSignIn` as
    // above, `refusal` logged when not empty) and, renewed, sends it once more. `answer` holds the
    // last call's answer: the refusal when no renewal came, none when the second wait ran out.
    template <class T>
    engine::Routine RenewingOnce(ServerCall<T> call, AnswerPtr<ServiceResult<T>> answer,
                                 bool requireFreshSignIn, std::string refusal);

    // Signs the provider out; on success forgets the session before `callback` hears of it.
    engine::Routine SignOut(ResultCallback callback);
    // Puts the session account's own progress in place (AccountScope); nothing without a session.
    void EnterSessionAccount();
    // The sign-in screen: the shown one, or (with create) a new one with the client's policy.
    IInteractiveSignInScreen* SignInScreen(bool create) const;

    // No result, or no credential on the device: unrecoverable; a cancellation is recoverable; any
    // other failure is unrecoverable when it carries an error message.
    static bool IsUnrecoverableSignInFailure(const PlatformSignInResult* result);

  private:
    engine::Routine TrySilentSignIn(LegalBundle legalBundle, BoolCallback callback);
    engine::Routine WaitForInteractiveSignIn(BoolCallback callback, LegalBundle legalBundle,
                                             std::string legalStatusMessage);
    engine::Routine InteractiveSignInAttempt(LegalBundle legalBundle, BoolCallback callback);
    engine::Routine AuthenticateWithGameServer(PlatformSignInResult signInResult, LegalBundle legalBundle,
                                               BoolCallback callback);

    FlowContext& context;
    std::unique_ptr<JwtSession> jwtSession;
    std::unique_ptr<INetworkClient> networkClient;
    std::unique_ptr<GameServerApi> gameServerApi;
    std::unique_ptr<ILoginProvider> loginProvider;
    std::shared_ptr<ILegalLocaleProvider> legalLocaleProvider;
    bool authFlowRunning = false;
};

template <class T>
engine::Routine SignInFlow::RenewingOnce(ServerCall<T> call, AnswerPtr<ServiceResult<T>> answer,
                                         bool requireFreshSignIn, std::string refusal) {
    {
        engine::Routine first = call(answer);
        co_await std::move(first);
    }
    if (!answer->value || answer->value->StatusCode != 401)
        co_return;
    if (!refusal.empty())
        engine::log::warning("GoogleSdkBootstrapFlow: {}", refusal);
    auto renewed = Answer<bool>::Expect();
    {
        engine::Routine step = EnsureSessionReady(true, renewed->Fill(), requireFreshSignIn);
        co_await std::move(step);
    }
    if (!renewed->value.value_or(false))
        co_return;
    auto second = Answer<ServiceResult<T>>::Expect();
    {
        engine::Routine again = call(second);
        co_await std::move(again);
    }
    answer->value = second->value;
}

}  // namespace online
