#pragma once
// The one long-lived orchestrator of the online layer. It builds the online services once, runs the
// start-up behind the loading card (sign-in, silent first, then the sign-in screen; the legal-consent
// gate; the game-server session; billing start-up; the first cloud sync; purchase recovery) and
// afterwards serves redeem, purchases, sign-out and account switching and forwards cloud-save
// triggers. It lives on a persistent object "GoogleSdkBootstrapFlow"; a second flow destroys its own
// object. The game reaches it through GoogleSdkRuntime only.
//
// Every operation that takes a callback starts a routine on the flow and returns at once. Every wait
// on something outside the flow (a sign-in, a server call, billing, sync, recovery) has a bound: an
// answer that never comes ends as a failure with a status text, never as a frozen card.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "online/auth/PlatformSignInResult.h"
#include "online/commerce/RechargeProductDefinition.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "online/server/AuthRecords.h"
#include "online/server/CloudSaveRecords.h"
#include "online/server/LegalRecords.h"
#include "online/server/RechargeRecords.h"
#include "online/server/ServiceResult.h"

namespace online {

class CloudSaveService;
class GameServerApi;
class ICloudSaveAdapter;
class IGameRewardAdapter;
class IGiftCodeRewardAdapter;
class IInteractiveSignInScreen;
class ILegalLocaleProvider;
class ILoginProvider;
class INetworkClient;
class IPlatformBilling;
class IPurchaseRewardResolver;
class JwtSession;
class OrderRecoveryService;
class RewardService;
struct PlatformPurchaseRecord;
struct PlatformPurchaseResult;

class GoogleSdkBootstrapFlow : public engine::Component {
  public:
    using Completion = std::function<void()>;
    using BoolCallback = std::function<void(bool)>;
    using ResultCallback = std::function<void(bool success, const std::string& message)>;
    using RedeemCallback = std::function<void(const ServiceResult<RedeemResponseData>&)>;
    using LegalBundle = std::shared_ptr<const LoginLegalBundleResponseData>;

    static constexpr const char* HostName = "GoogleSdkBootstrapFlow";
    static constexpr std::int64_t JwtRefreshWindowSeconds = 3600;
    // Bounds of the waits on answers from outside the flow, in unscaled seconds. A server call is
    // also bounded by the transport's own timeout; this one adds a margin above it.
    static constexpr double SignInWaitSeconds = 200.0;
    static constexpr double SignOutWaitSeconds = 40.0;
    static constexpr double ServerWaitMarginSeconds = 10.0;
    static constexpr double ServiceWaitSeconds = 90.0;
    // A server answer during start-up not come after this long is overdue: the loading card offers
    // Retry while the call goes on with its own, longer time-out.
    static constexpr double ServerAnswerOverdueSeconds = 8.0;

    GoogleSdkBootstrapFlow();
    ~GoogleSdkBootstrapFlow() override;

    static GoogleSdkBootstrapFlow* Instance() { return instance; }
    // The instance; when there is none, the persistent object and the flow on it.
    static GoogleSdkBootstrapFlow* EnsureInstance();

    bool CanUseOnlineFeatures() const;
    bool CanUsePayments() const;
    bool IsBootstrapCompleted() const { return bootstrapCompleted; }

    // Builds the services once (nothing once built).
    void InitializeOnce();
    // Completed: `onCompleted` at once. Else it joins the pending callers (notified once, in order)
    // and the start-up routine starts unless it runs already.
    void BeginBootstrap(Completion onCompleted);
    void Redeem(std::string code, ResultCallback callback);
    void RedeemDetailed(std::string code, RedeemCallback callback);
    void SignOut(ResultCallback callback);
    void SwitchAccount(ResultCallback callback);
    void MarkCloudSaveDirty(std::string_view reason);
    void SaveCloudSaveNow(std::string_view reason);
    // The retry action of the blocking loading error.
    void RetryBootstrapFromLoadingError();

    // Purchases.
    std::string GetLocalizedPrice(const RechargeProductDefinition* definition) const;
    void StartPurchase(const RechargeProductDefinition* definition, std::function<void()> legacyGrantAction);
    static void ShowPaymentStartFailedTip();
    static void ShowPaymentCanceledTip();
    static void ShowPaymentRecoveryPendingTip();
    static void ShowPaymentRewardPendingTip();
    // How a purchase token appears in the log: its fingerprint (GameServerLog::TokenFingerprint),
    // never any of its characters.
    static std::string GetTokenPrefix(std::string_view token);

    // No result, or no credential on the device: unrecoverable; a cancellation is recoverable; any
    // other failure is unrecoverable when it carries an error message.
    static bool IsUnrecoverableSignInFailure(const PlatformSignInResult* result);
    // The text of `key`, or `fallback` when the table has no text for it.
    static std::string TextOr(std::string_view key, std::string_view fallback);

    // State, read by the runtime facade and by tests.
    JwtSession* Session() const { return jwtSession.get(); }
    GameServerApi* ServerApi() const { return gameServerApi.get(); }
    IPlatformBilling* Billing() const { return billing.get(); }
    RewardService* Rewards() const { return rewardService.get(); }
    const GoogleSdkLocalConfig& Config() const { return config; }
    bool IsInitialized() const { return initialized; }
    bool IsBootstrapStarted() const { return bootstrapStarted; }
    bool IsAuthFlowRunning() const { return authFlowRunning; }
    bool IsPurchaseFlowRunning() const { return purchaseFlowRunning; }
    bool IsInteractiveAuthFatal() const { return interactiveAuthFatal; }
    std::size_t PendingCallerCount() const { return pendingBootstrapCompleted.size(); }
    const std::string& BootstrapFatalMessage() const { return bootstrapFatalMessage; }
    IGiftCodeRewardAdapter* GiftCodeRewardAdapter() const { return giftCodeRewardAdapter.get(); }
    OrderRecoveryService* OrderRecovery() const { return orderRecoveryService.get(); }
    CloudSaveService* CloudSave() const { return cloudSaveService.get(); }

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    // Start-up and sign-in.
    engine::Routine BootstrapRoutine();
    engine::Routine EnsureJwtSessionReadyRoutine(bool allowInteractive, BoolCallback callback,
                                                 bool requireFreshGoogleAuth);
    engine::Routine TrySilentGoogleAuth(LegalBundle legalBundle, BoolCallback callback);
    engine::Routine WaitForInteractiveGoogleAuth(BoolCallback callback, LegalBundle legalBundle,
                                                 std::string legalStatusMessage);
    engine::Routine InteractiveGoogleAuthAttempt(LegalBundle legalBundle, BoolCallback callback);
    engine::Routine AuthenticateWithGameServer(PlatformSignInResult signInResult, LegalBundle legalBundle,
                                               BoolCallback callback);
    // Puts the session account's own progress in place (AccountScope); nothing without a session.
    void EnterSessionAccount();
    void ShowBlockingLoadingError(std::string_view message);
    static void UpdateLoading(float progress, std::string_view key);
    IInteractiveSignInScreen* GetLoginGateway(bool create) const;

    // Redeem, sign-out and account switch.
    engine::Routine RedeemDetailedRoutine(std::string code, RedeemCallback callback);
    engine::Routine RedeemRoutine(std::string code, ResultCallback callback);
    engine::Routine SignOutRoutine(ResultCallback callback);
    engine::Routine SwitchAccountRoutine(ResultCallback callback);
    engine::Routine AccountResetRoutine(ResultCallback callback);
    void ResetRuntimeStateForReauth();
    void RestartToStartScene();

    // Purchases.
    engine::Routine PurchaseRoutine(RechargeProductDefinition definition,
                                    std::function<void()> legacyGrantAction);
    engine::Routine CreateRechargeOrderWithRetry(
        RechargeProductDefinition definition,
        std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback);
    engine::Routine CreateRechargeOrder(
        RechargeProductDefinition definition,
        std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback);
    engine::Routine SubmitRechargePurchaseWithRetry(
        std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
        std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback);
    engine::Routine SubmitRechargePurchase(
        std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
        std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback);
    void BeginPurchaseFlowUi();
    void EndPurchaseFlowUi();

    // The services of other folders, each in the file of its folder's work: billing and order
    // recovery (purchases), cloud save. Each leaves its service absent when it cannot build it; a
    // start routine answers false when there is nothing to start (then nothing will call back).
    void CreateCommerceServices();
    void CreateCloudSaveService();
    bool StartBillingInitialize(std::function<void(bool success, const std::string& message)> done);
    bool StartOrderRecovery(std::function<void()> done);
    bool StartInitialCloudSync(std::function<void()> done);
    void ForwardCloudSave(std::string_view reason, bool now);

    // The bound of a wait on one server call.
    double ServerWaitSeconds() const;
    // The wait for one server call's answer: over once `arrived` says so, or after ServerWaitSeconds
    // of game time. Name it before awaiting it (`auto wait = ServerAnswerWait(...); co_await wait;`).
    engine::WaitUntil ServerAnswerWait(std::function<bool()> arrived);
    // Unscaled game time now.
    double Now() const;

    static GoogleSdkBootstrapFlow* instance;

    GoogleSdkLocalConfig config;
    std::unique_ptr<JwtSession> jwtSession;
    std::unique_ptr<INetworkClient> networkClient;
    std::unique_ptr<GameServerApi> gameServerApi;
    std::unique_ptr<ILoginProvider> loginProvider;
    std::shared_ptr<IPlatformBilling> billing;
    std::shared_ptr<ILegalLocaleProvider> legalLocaleProvider;
    std::shared_ptr<IGameRewardAdapter> rewardAdapter;
    std::unique_ptr<RewardService> rewardService;
    std::shared_ptr<IPurchaseRewardResolver> purchaseRewardResolver;
    std::shared_ptr<OrderRecoveryService> orderRecoveryService;
    std::shared_ptr<ICloudSaveAdapter> cloudSaveAdapter;
    std::shared_ptr<CloudSaveService> cloudSaveService;
    std::shared_ptr<IGiftCodeRewardAdapter> giftCodeRewardAdapter;

    bool initialized = false;
    bool bootstrapStarted = false;
    bool bootstrapCompleted = false;
    bool authFlowRunning = false;
    bool purchaseFlowRunning = false;
    bool interactiveAuthFatal = false;
    // The player pressed the late answer's Retry: the running start-up gives up its waits and starts
    // over.
    bool startupRetryRequested = false;
    std::vector<Completion> pendingBootstrapCompleted;
    std::string bootstrapFatalMessage;

    engine::EventToken pauseToken_ = 0;
    engine::EventToken quitToken_ = 0;
};

}  // namespace online
