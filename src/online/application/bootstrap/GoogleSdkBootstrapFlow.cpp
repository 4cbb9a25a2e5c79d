/*
 * Runs the online start-up as one coroutine and hands control back to whoever waited for it.
 * BeginBootstrap queues callers and starts BootstrapRoutine, which goes through session, billing,
 * cloud sync and purchase recovery in that order and then empties the queue. A failed sign-in
 * stops the run and keeps the queue, so that a later retry still reaches the same callers. The
 * `startup` flags are the shared state that tells a running, a finished and a stopped start-up
 * apart. AccountResetRoutine clears those flags and the queue before it loads the start scene
 * again.
 */
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/flow/Answer.h"
#include "online/application/flow/CloudSyncFlow.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/application/flow/SignInFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/RewardService.h"
#include "online/server/JwtSession.h"
#include "online/ui/OnlineViewLayer.h"

namespace online {

GoogleSdkBootstrapFlow* GoogleSdkBootstrapFlow::instance = nullptr;

// Constructor and destructor are defined here because the header only forward-declares the flows,
// and unique_ptr needs their complete types to delete them.
GoogleSdkBootstrapFlow::GoogleSdkBootstrapFlow() = default;
GoogleSdkBootstrapFlow::~GoogleSdkBootstrapFlow() = default;

// The result is read from `instance`, which awake sets, so this relies on awake running within
// addComponent. Without a current world it returns null.
GoogleSdkBootstrapFlow* GoogleSdkBootstrapFlow::EnsureInstance() {
    if (instance)
        return instance;
    engine::World* world = engine::World::current();
    if (!world)
        return nullptr;
    engine::Object* host = world->createObject(HostName);
    host->addComponent<GoogleSdkBootstrapFlow>();
    return instance;
}

void GoogleSdkBootstrapFlow::awake() {
    // A duplicate leaves before it registers anything, so the first instance keeps its handlers
    // and its place in GoogleSdkRuntime.
    if (instance && instance != this) {
        engine::log::warning("GoogleSdkBootstrapFlow: another instance exists, destroying this host.");
        world().destroy(&object());
        return;
    }
    instance = this;
    object().setPersistent(true);
    GoogleSdkRuntime::Register(this);
    pauseToken_ = world().applicationPause.add(
        [this](bool paused) {
            // Going to the background saves at once. Coming back retries purchase recovery only
            // after start-up has completed, since BootstrapRoutine runs its own recovery before
            // that.
            if (paused)
                cloudSync->SaveNow("application_pause");
            else if (startup.completed && CanUseOnlineFeatures())
                purchases->RetryRecoveryNow();
        },
        this);
    quitToken_ = world().applicationQuit.add([this] { cloudSync->SaveNow("application_quit"); }, this);
    InitializeOnce();
}

void GoogleSdkBootstrapFlow::onDestroy() {
    // A destroyed duplicate also gets here; without this check it would unregister the live
    // instance and clear the pointer to it.
    if (instance != this)
        return;
    // The handlers hold a raw `this`, so they must be gone before the component is.
    world().applicationPause.removeAll(this);
    world().applicationQuit.removeAll(this);
    GoogleSdkRuntime::Unregister(this);
    instance = nullptr;
}

// Order matters: the reward service takes the adapter's pointer, and sign-in exists before the
// three flows that take a reference to it. `saveNow` looks up `cloudSync` when it is called, not
// when it is made.
void GoogleSdkBootstrapFlow::InitializeOnce() {
    if (initialized)
        return;
    const OnlineImports& imports = context.Imports();
    config = imports.config ? *imports.config : GoogleSdkLocalConfig::Load();
    rewardAdapter = imports.rewardAdapter ? imports.rewardAdapter() : nullptr;
    rewardService = std::make_unique<RewardService>(rewardAdapter.get());

    auto saveNow = [this](std::string_view reason) { cloudSync->SaveNow(reason); };
    signIn = std::make_unique<SignInFlow>(context);
    cloudSync = std::make_unique<CloudSyncFlow>(context, *signIn);
    purchases = std::make_unique<PurchaseFlow>(context, *signIn, *rewardService, saveNow);
    redeem = std::make_unique<RedeemFlow>(context, *signIn, *rewardService, saveNow);
    initialized = true;
}

JwtSession* GoogleSdkBootstrapFlow::Session() const {
    return signIn ? &signIn->Session() : nullptr;
}

bool GoogleSdkBootstrapFlow::CanUseOnlineFeatures() const {
    return signIn && signIn->HasValidSession();
}

bool GoogleSdkBootstrapFlow::CanUsePayments() const {
    // `purchases` is safe to dereference here: a valid session implies that `signIn` exists, and
    // InitializeOnce builds both in the same pass.
    return CanUseOnlineFeatures() && purchases->Billing() != nullptr;
}

// --- Start-up

void GoogleSdkBootstrapFlow::BeginBootstrap(Completion onCompleted) {
    InitializeOnce();
    if (startup.completed) {
        if (onCompleted)
            onCompleted();
        return;
    }
    // Callers that arrive during a run only join the queue. After a stopped run `started` is false
    // again, so the next call starts a new run that serves the older callers as well.
    pendingBootstrapCompleted.push_back(std::move(onCompleted));
    if (!startup.started)
        startRoutine(BootstrapRoutine());
}

engine::Routine GoogleSdkBootstrapFlow::BootstrapRoutine() {
    startup.started = true;
    startup.fatalMessage.clear();
    startup.interactiveAuthFatal = false;
    startup.retryRequested = false;
    signIn->InitializeProvider();

    FlowContext::UpdateLoading(0.24f, "loading_status_checking_google");
    auto ready = Answer<bool>::Expect();
    {
        engine::Routine step = signIn->EnsureSessionReady(true, ready->Fill(), true);
        co_await std::move(step);
    }
    // A missing answer counts as not ready.
    const bool authReady = ready->value.value_or(false);

    // Sign-in blocks the game only when both the Google client and the game server are configured.
    // With either one missing, start-up goes on without a session, skips sync and recovery below,
    // and still completes.
    if (config.HasGoogleClientConfig() && config.HasGameServerConfig() && !authReady) {
        startup.completed = false;
        if (startup.retryRequested) {
            // The player chose to start over rather than wait for a late answer.
            RetryBootstrapFromLoadingError();
            // The retry has already started a new routine; returning here keeps two runs from
            // going on side by side.
            co_return;
        }
        ShowBlockingLoadingError(startup.fatalMessage);
        startup.started = false;
        co_return;
    }

    FlowContext::UpdateLoading(0.72f, "loading_status_preparing_services");
    {
        auto billingAnswer = Answer<std::pair<bool, std::string>>::Expect();
        const bool started = purchases->StartBillingInitialize(
            [fill = billingAnswer->Fill()](bool success, const std::string& message) {
                fill(std::make_pair(success, message));
            });
        // Billing, first sync and recovery each wait at most 90 seconds, so together they add at
        // most 270 seconds. None of them stops start-up: a failure or a timeout is logged and the
        // run moves on.
        if (started) {
            auto wait = context.AnswerWait(billingAnswer, ServiceWaitSeconds);
            co_await wait;
        }
        if (!started)
            engine::log::info(
                "GoogleSdkBootstrapFlow: no billing bridge in this build; purchases are unavailable.");
        else if (!billingAnswer->value)
            billingAnswer->value = std::make_pair(false, std::string(FlowContext::NoAnswerText));
        // With no billing bridge the answer stays empty, so this warning is skipped and only the
        // info line is written.
        if (billingAnswer->value && !billingAnswer->value->first)
            engine::log::warning("GoogleSdkBootstrapFlow: billing initialize failed. message={}",
                                 FlowContext::LogField(billingAnswer->value->second));
    }

    // The session is asked for again because the run can get here with `authReady` false.
    if (signIn->HasValidSession()) {
        signIn->EnterSessionAccount();
        FlowContext::UpdateLoading(0.86f, "loading_status_syncing_account");
        {
            auto synced = Answer<bool>::Expect();
            // False means no sync was started and there is nothing to wait for. The `true` that is
            // filled in says only that the sync ended, not that it succeeded.
            if (cloudSync->StartInitialSync([fill = synced->Fill()] { fill(true); })) {
                auto wait = context.AnswerWait(synced, ServiceWaitSeconds);
                co_await wait;
                if (!synced->Arrived())
                    engine::log::warning(
                        "GoogleSdkBootstrapFlow: initial cloud sync did not finish in time.");
            }
        }
        FlowContext::UpdateLoading(0.94f, "loading_status_finalizing");
        {
            auto recovered = Answer<bool>::Expect();
            if (purchases->StartOrderRecovery([fill = recovered->Fill()] { fill(true); })) {
                auto wait = context.AnswerWait(recovered, ServiceWaitSeconds);
                co_await wait;
                if (!recovered->Arrived())
                    engine::log::warning("GoogleSdkBootstrapFlow: start-up recovery did not finish in time.");
            }
        }
    }

    FlowContext::UpdateLoading(0.98f, "loading_status_entering_game");
    // Set before the callers run, so one that calls BeginBootstrap again is answered at once.
    startup.completed = true;
    startup.fatalMessage.clear();
    if (IInteractiveSignInScreen* screen = signIn->SignInScreen(false))
        screen->Hide();

    // The queue is moved to a local first, so a caller that changes the member, for instance
    // through a sign-out, cannot disturb this loop.
    std::vector<Completion> callers = std::move(pendingBootstrapCompleted);
    pendingBootstrapCompleted.clear();
    for (Completion& caller : callers)
        if (caller)
            caller();
}

void GoogleSdkBootstrapFlow::ShowBlockingLoadingError(std::string_view message) {
    LoadingView* view = LoadingView::OpenView();
    const std::string text = message.empty() ? FlowContext::TextOr("loading_error_message",
                                                                   "Unable to continue. Please try again.")
                                             : std::string(message);
    engine::log::warning("GoogleSdkBootstrapFlow: start-up stopped. message={}", FlowContext::LogField(text));
    // Without a view the stop is only logged; the queued callers wait until BeginBootstrap or a
    // retry starts another run.
    if (!view)
        return;
    view->SetStatusText(FlowContext::TextOr("loading_default_status", "Loading"));
    // The card's button can be pressed after the sequencer is gone, so the action holds a Ref and
    // checks it at the press.
    engine::Ref<GoogleSdkBootstrapFlow> self(this);
    view->ShowError(
        text,
        [self] {
            if (GoogleSdkBootstrapFlow* flow = self.get())
                flow->RetryBootstrapFromLoadingError();
        },
        nullptr);
}

// Reached from the error card and from BootstrapRoutine itself. The queue is left alone, and the
// card goes back to zero because the new run starts from the first step.
void GoogleSdkBootstrapFlow::RetryBootstrapFromLoadingError() {
    startup.started = false;
    startup.fatalMessage.clear();
    startup.interactiveAuthFatal = false;
    if (LoadingView* view = LoadingView::OpenView()) {
        view->SetProgress(0.0f);
        view->SetStatusText(FlowContext::TextOr("loading_status_initializing", "Initializing"));
    }
    startRoutine(BootstrapRoutine());
}

// --- Sign-out and account switch

void GoogleSdkBootstrapFlow::SignOut(ResultCallback callback) {
    startRoutine(AccountResetRoutine(std::move(callback)));
}

// Same routine as SignOut: start-up is marked as not run, so the next BeginBootstrap goes through
// sign-in again.
void GoogleSdkBootstrapFlow::SwitchAccount(ResultCallback callback) {
    startRoutine(AccountResetRoutine(std::move(callback)));
}

engine::Routine GoogleSdkBootstrapFlow::AccountResetRoutine(ResultCallback callback) {
    InitializeOnce();
    auto signedOut = Answer<std::pair<bool, std::string>>::Expect();
    {
        engine::Routine step = signIn->SignOut([signedOut](bool success, const std::string& message) {
            signedOut->value = std::make_pair(success, message);
        });
        co_await std::move(step);
    }
    // If sign-out ends without reporting, it counts as a failure with an empty message. A failure
    // leaves the start-up state and the scene as they were.
    const auto [success, message] = signedOut->value.value_or(std::make_pair(false, std::string()));
    if (!success) {
        callback(false, message);
        co_return;
    }
    pendingBootstrapCompleted.clear();
    startup.started = false;
    startup.completed = false;
    // The caller hears of the success before the scene load begins, with the flags already reset.
    callback(true, "");
    RestartToStartScene();
}

void GoogleSdkBootstrapFlow::RestartToStartScene() {
    if (IInteractiveSignInScreen* screen = signIn->SignInScreen(false))
        screen->Hide();
    LoadingView::CloseView();
    OnlineViewLayer::ClearInfo();
    // The target is set before the load, so it is already "Home" when the loading scene starts.
    if (const auto& setTarget = context.Imports().setLoadingSceneTarget)
        setTarget("Home");
    world().scenes().loadScene("Loading");
}

}  // namespace online
