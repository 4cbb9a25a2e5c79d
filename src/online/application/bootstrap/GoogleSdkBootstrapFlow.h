#pragma once
// The one long-lived start-up sequencer of the online layer. It builds the flows once (sign-in and
// session, purchases, gift codes, cloud sync: each owns its own services) and runs the start-up
// behind the loading card: the session (sign-in, silent first, then the sign-in screen; the
// legal-consent gate), billing start-up, the first cloud sync, purchase recovery; then it calls its
// waiting callers. Afterwards the game uses the flows through GoogleSdkRuntime; the sequencer keeps
// sign-out and account switching, which start the game over. It lives on a persistent object
// "GoogleSdkBootstrapFlow"; a second one destroys its own object.
//
// Every operation that takes a callback starts a routine on the sequencer and returns at once. Every
// wait on something outside (a sign-in, a server call, billing, sync, recovery) has a bound: an
// answer that never comes ends as a failure with a status text, never as a frozen card.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "online/application/flow/FlowContext.h"
#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

class CloudSyncFlow;
class IGameRewardAdapter;
class JwtSession;
class PurchaseFlow;
class RedeemFlow;
class RewardService;
class SignInFlow;

class GoogleSdkBootstrapFlow : public engine::Component {
  public:
    using Completion = std::function<void()>;
    using ResultCallback = std::function<void(bool success, const std::string& message)>;

    static constexpr const char* HostName = "GoogleSdkBootstrapFlow";
    // The bound of the wait on billing, the first sync and recovery during start-up.
    static constexpr double ServiceWaitSeconds = 90.0;

    GoogleSdkBootstrapFlow();
    ~GoogleSdkBootstrapFlow() override;

    static GoogleSdkBootstrapFlow* Instance() { return instance; }
    // The instance; when there is none, the persistent object and the sequencer on it.
    static GoogleSdkBootstrapFlow* EnsureInstance();

    // Builds the flows once (nothing once built).
    void InitializeOnce();
    // Completed: `onCompleted` at once. Else it joins the pending callers (notified once, in order)
    // and the start-up routine starts unless it runs already.
    void BeginBootstrap(Completion onCompleted);
    // The retry action of the blocking loading error.
    void RetryBootstrapFromLoadingError();
    // Sign-out and account switch: the provider signs out, the session is forgotten, and the game
    // starts over from the loading scene.
    void SignOut(ResultCallback callback);
    void SwitchAccount(ResultCallback callback);

    // The flows (built by InitializeOnce, which awake runs).
    SignInFlow& SignIn() const { return *signIn; }
    PurchaseFlow& Purchases() const { return *purchases; }
    RedeemFlow& Redeeming() const { return *redeem; }
    CloudSyncFlow& CloudSync() const { return *cloudSync; }
    RewardService* Rewards() const { return rewardService.get(); }
    JwtSession* Session() const;
    const GoogleSdkLocalConfig& Config() const { return config; }

    bool CanUseOnlineFeatures() const;
    bool CanUsePayments() const;
    bool IsInitialized() const { return initialized; }
    bool IsBootstrapStarted() const { return startup.started; }
    bool IsBootstrapCompleted() const { return startup.completed; }
    bool IsInteractiveAuthFatal() const { return startup.interactiveAuthFatal; }
    const std::string& BootstrapFatalMessage() const { return startup.fatalMessage; }
    std::size_t PendingCallerCount() const { return pendingBootstrapCompleted.size(); }

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    engine::Routine BootstrapRoutine();
    engine::Routine AccountResetRoutine(ResultCallback callback);
    void ShowBlockingLoadingError(std::string_view message);
    void RestartToStartScene();

    static GoogleSdkBootstrapFlow* instance;

    GoogleSdkLocalConfig config;
    StartupState startup;
    FlowContext context{*this, config, startup};
    // What the purchase and the gift-code flows share: the game's reward adapter behind the service.
    std::shared_ptr<IGameRewardAdapter> rewardAdapter;
    std::unique_ptr<RewardService> rewardService;
    std::unique_ptr<SignInFlow> signIn;
    std::unique_ptr<CloudSyncFlow> cloudSync;
    std::unique_ptr<PurchaseFlow> purchases;
    std::unique_ptr<RedeemFlow> redeem;

    bool initialized = false;
    std::vector<Completion> pendingBootstrapCompleted;

    engine::EventToken pauseToken_ = 0;
    engine::EventToken quitToken_ = 0;
};

}  // namespace online
