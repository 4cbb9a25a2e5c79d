#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/storage/CredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/GoogleSdkBootstrapHooks.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/ILegalLocaleProvider.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/auth/GoogleLoginProvider.h"
#include "online/auth/ILoginProvider.h"
#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RewardService.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"
#include "online/server/JwtSession.h"
#include "online/support/AccountScope.h"
#include "online/support/TextCase.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineViewLayer.h"

namespace online {

GoogleSdkBootstrapFlow* GoogleSdkBootstrapFlow::instance = nullptr;

namespace {

constexpr const char* NoAnswerText = "No answer arrived in time.";

// Log fields: empty text as "<empty>", everything trimmed to the log's field length.
std::string LogField(std::string_view text) {
    return text.empty() ? std::string("<empty>") : GameServerLog::TrimForLog(text);
}

// One answer to wait for; set by a callback that may come before, during or never.
template <class T>
struct Answer {
    std::optional<T> value;
};

}  // namespace

// --- Creation and services

GoogleSdkBootstrapFlow::GoogleSdkBootstrapFlow() = default;
GoogleSdkBootstrapFlow::~GoogleSdkBootstrapFlow() = default;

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
            if (paused)
                SaveCloudSaveNow("application_pause");
            else if (bootstrapCompleted && orderRecoveryService && CanUseOnlineFeatures())
                orderRecoveryService->RetryNow(this);
        },
        this);
    quitToken_ = world().applicationQuit.add([this] { SaveCloudSaveNow("application_quit"); }, this);
    InitializeOnce();
}

void GoogleSdkBootstrapFlow::onDestroy() {
    if (instance != this)
        return;
    world().applicationPause.removeAll(this);
    world().applicationQuit.removeAll(this);
    GoogleSdkRuntime::Unregister(this);
    instance = nullptr;
}

void GoogleSdkBootstrapFlow::InitializeOnce() {
    if (initialized)
        return;
    const GoogleSdkServiceOverrides& overrides = GoogleSdkBootstrapHooks::ServiceOverrides();
    const GoogleSdkGameAdapters& adapters = GoogleSdkBootstrapHooks::GameAdapters();

    config = overrides.config ? *overrides.config : GoogleSdkLocalConfig::Load();
    engine::Services& services = world().services();
    jwtSession = std::make_unique<JwtSession>(
        JwtSession::Load(services.get<engine::Preferences>(), services.get<engine::CredentialStore>()));

    networkClient =
        overrides.networkClient ? overrides.networkClient(config) : std::make_unique<HttpNetworkClient>();
    gameServerApi = std::make_unique<GameServerApi>(config, *networkClient, *jwtSession);

    loginProvider = overrides.loginProvider ? overrides.loginProvider(config)
                                            : std::make_unique<GoogleLoginProvider>(&config);
    legalLocaleProvider = adapters.legalLocaleProvider ? adapters.legalLocaleProvider() : nullptr;

    rewardAdapter = adapters.rewardAdapter ? adapters.rewardAdapter() : nullptr;
    rewardService = std::make_unique<RewardService>(rewardAdapter.get());
    purchaseRewardResolver =
        adapters.purchaseRewardResolver ? adapters.purchaseRewardResolver(*rewardService) : nullptr;
    giftCodeRewardAdapter = adapters.giftCodeRewardAdapter ? adapters.giftCodeRewardAdapter() : nullptr;
    cloudSaveAdapter = adapters.cloudSaveAdapter ? adapters.cloudSaveAdapter() : nullptr;

    CreateCommerceServices();
    CreateCloudSaveService();
    initialized = true;
}

bool GoogleSdkBootstrapFlow::CanUseOnlineFeatures() const {
    return jwtSession && jwtSession->HasValidToken();
}

bool GoogleSdkBootstrapFlow::CanUsePayments() const {
    return CanUseOnlineFeatures() && billing != nullptr;
}

double GoogleSdkBootstrapFlow::Now() const {
    return world().time().unscaledTime;
}

double GoogleSdkBootstrapFlow::ServerWaitSeconds() const {
    return static_cast<double>(config.timeoutSeconds > 0 ? config.timeoutSeconds : 30) +
           ServerWaitMarginSeconds;
}

engine::WaitUntil GoogleSdkBootstrapFlow::ServerAnswerWait(std::function<bool()> arrived) {
    const double asked = Now();
    const double deadline = asked + ServerWaitSeconds();
    // Behind the start-up's card, a late answer offers Retry at once; the call keeps its time-out.
    const bool startingUp = bootstrapStarted && !bootstrapCompleted;
    return engine::WaitUntil::owning(
        [arrived = std::move(arrived), this, asked, deadline, startingUp, overdueShown = false]() mutable {
            const bool done = arrived() || Now() >= deadline || (startingUp && startupRetryRequested);
            LoadingView* view = startingUp ? LoadingView::Instance() : nullptr;
            if (view && !done && !overdueShown && Now() - asked >= ServerAnswerOverdueSeconds) {
                overdueShown = true;
                engine::log::info("GoogleSdkBootstrapFlow: a server answer is overdue; Retry is offered.");
                engine::Ref<GoogleSdkBootstrapFlow> self(this);
                view->ShowOverdue(
                    TextOr(CustomLanguageKey::LoadingOverdueMessage,
                           "The server is taking longer than usual. Still trying; you can retry now."),
                    [self] {
                        if (GoogleSdkBootstrapFlow* flow = self.get())
                            flow->startupRetryRequested = true;
                    });
            }
            if (view && done && overdueShown)
                view->HideOverdue();
            return done;
        });
}

std::string GoogleSdkBootstrapFlow::TextOr(std::string_view key, std::string_view fallback) {
    const auto& table = ConfigCtrl::TextByKey();
    auto it = table.find(key);
    if (it == table.end() || it->second.empty())
        return std::string(fallback);
    return it->second;
}

bool GoogleSdkBootstrapFlow::IsUnrecoverableSignInFailure(const PlatformSignInResult* result) {
    if (!result || result->NoCredentialAvailable)
        return true;
    if (result->UserCancelled)
        return false;
    return !result->ErrorMessage.empty();
}

void GoogleSdkBootstrapFlow::UpdateLoading(float progress, std::string_view key) {
    LoadingView* view = LoadingView::Instance();
    if (!view)
        return;
    view->SetProgress(progress);
    if (!key.empty())
        view->SetStatusText(TextOr(key, ""));
}

IInteractiveSignInScreen* GoogleSdkBootstrapFlow::GetLoginGateway(bool create) const {
    const GoogleSdkGameAdapters& adapters = GoogleSdkBootstrapHooks::GameAdapters();
    if (!adapters.signInScreen)
        return nullptr;
    IInteractiveSignInScreen* screen = adapters.signInScreen(create);
    if (screen && create)
        screen->SetClientPolicy(config.allowLoginWhenNoLegalDocument, config.requireAgreementCheckbox);
    return screen;
}

// --- Start-up

void GoogleSdkBootstrapFlow::BeginBootstrap(Completion onCompleted) {
    InitializeOnce();
    if (bootstrapCompleted) {
        if (onCompleted)
            onCompleted();
        return;
    }
    pendingBootstrapCompleted.push_back(std::move(onCompleted));
    if (!bootstrapStarted)
        startRoutine(BootstrapRoutine());
}

engine::Routine GoogleSdkBootstrapFlow::BootstrapRoutine() {
    bootstrapStarted = true;
    bootstrapFatalMessage.clear();
    interactiveAuthFatal = false;
    startupRetryRequested = false;
    loginProvider->Initialize();

    UpdateLoading(0.24f, "loading_status_checking_google");
    auto ready = std::make_shared<Answer<bool>>();
    {
        engine::Routine step = EnsureJwtSessionReadyRoutine(
            true, [ready](bool ok) { ready->value = ok; }, true);
        co_await std::move(step);
    }
    const bool authReady = ready->value.value_or(false);

    if (config.HasGoogleClientConfig() && config.HasGameServerConfig() && !authReady) {
        bootstrapCompleted = false;
        if (startupRetryRequested) {
            // The player chose to start over rather than wait for a late answer.
            RetryBootstrapFromLoadingError();
            co_return;
        }
        ShowBlockingLoadingError(bootstrapFatalMessage);
        bootstrapStarted = false;
        co_return;
    }

    UpdateLoading(0.72f, "loading_status_preparing_services");
    {
        auto billingAnswer = std::make_shared<Answer<std::pair<bool, std::string>>>();
        const bool started =
            StartBillingInitialize([billingAnswer](bool success, const std::string& message) {
                billingAnswer->value = std::make_pair(success, message);
            });
        if (started) {
            const double deadline = Now() + ServiceWaitSeconds;
            auto wait = engine::WaitUntil::owning([billingAnswer, this, deadline] {
                return billingAnswer->value.has_value() || Now() >= deadline;
            });
            co_await wait;
        }
        if (!started)
            engine::log::info(
                "GoogleSdkBootstrapFlow: no billing bridge in this build; purchases are unavailable.");
        else if (!billingAnswer->value)
            billingAnswer->value = std::make_pair(false, std::string(NoAnswerText));
        if (billingAnswer->value && !billingAnswer->value->first)
            engine::log::warning("GoogleSdkBootstrapFlow: billing initialize failed. message={}",
                                 LogField(billingAnswer->value->second));
    }

    if (jwtSession->HasValidToken()) {
        EnterSessionAccount();
        UpdateLoading(0.86f, "loading_status_syncing_account");
        {
            auto synced = std::make_shared<bool>(false);
            if (StartInitialCloudSync([synced] { *synced = true; })) {
                const double deadline = Now() + ServiceWaitSeconds;
                auto wait = engine::WaitUntil::owning(
                    [synced, this, deadline] { return *synced || Now() >= deadline; });
                co_await wait;
                if (!*synced)
                    engine::log::warning(
                        "GoogleSdkBootstrapFlow: initial cloud sync did not finish in time.");
            }
        }
        UpdateLoading(0.94f, "loading_status_finalizing");
        {
            auto recovered = std::make_shared<bool>(false);
            if (StartOrderRecovery([recovered] { *recovered = true; })) {
                const double deadline = Now() + ServiceWaitSeconds;
                auto wait = engine::WaitUntil::owning(
                    [recovered, this, deadline] { return *recovered || Now() >= deadline; });
                co_await wait;
                if (!*recovered)
                    engine::log::warning("GoogleSdkBootstrapFlow: start-up recovery did not finish in time.");
            }
        }
    }

    UpdateLoading(0.98f, "loading_status_entering_game");
    bootstrapCompleted = true;
    bootstrapFatalMessage.clear();
    if (IInteractiveSignInScreen* screen = GetLoginGateway(false))
        screen->Hide();

    std::vector<Completion> callers = std::move(pendingBootstrapCompleted);
    pendingBootstrapCompleted.clear();
    for (Completion& caller : callers)
        if (caller)
            caller();
}

engine::Routine GoogleSdkBootstrapFlow::EnsureJwtSessionReadyRoutine(bool allowInteractive,
                                                                     BoolCallback callback,
                                                                     bool requireFreshGoogleAuth) {
    if (!config.HasGoogleClientConfig() || !config.HasGameServerConfig()) {
        callback(false);
        co_return;
    }
    co_await engine::WaitWhile{[this] { return authFlowRunning; }};

    UpdateLoading(0.34f, "loading_status_fetching_legal");
    const std::string locale =
        legalLocaleProvider ? legalLocaleProvider->GetLegalLocale() : std::string("en-US");
    auto legal = std::make_shared<Answer<ServiceResult<LoginLegalBundleResponseData>>>();
    gameServerApi->GetLoginLegalBundle(
        this, locale.empty() ? std::string("en-US") : locale,
        [legal](const ServiceResult<LoginLegalBundleResponseData>& result) { legal->value = result; });
    {
        auto wait = ServerAnswerWait([legal] { return legal->value.has_value(); });
        co_await wait;
    }
    if (startupRetryRequested && !legal->value) {
        callback(false);
        co_return;
    }
    const ServiceResult<LoginLegalBundleResponseData> result =
        legal->value ? *legal->value : ServiceResult<LoginLegalBundleResponseData>::Fail(NoAnswerText, 0, "");

    LegalBundle bundle;
    if (!result.Success)
        engine::log::warning(
            "GoogleSdkBootstrapFlow: legal bundle load failed statusCode={} error={} rawBody={}",
            result.StatusCode, LogField(result.ErrorMessage), GameServerLog::SanitizeJson(result.RawBody));
    else if (result.Data)
        bundle = std::make_shared<const LoginLegalBundleResponseData>(*result.Data);

    if (!result.Success && !config.allowLoginWhenNoLegalDocument) {
        bootstrapFatalMessage =
            TextOr("google_login_legal_failed", "Unable to load the latest terms. Please try again.");
        callback(false);
        co_return;
    }
    const std::string legalStatusMessage =
        result.Success ? std::string() : TextOr("google_login_legal_failed", "");

    auto outcome = std::make_shared<Answer<bool>>();
    auto record = [outcome](bool ok) { outcome->value = ok; };
    if (LoginLegalConsentStore::IsAccepted(bundle.get())) {
        if (!requireFreshGoogleAuth && jwtSession->HasValidToken() &&
            !jwtSession->ShouldRefreshToken(JwtRefreshWindowSeconds)) {
            callback(true);
            co_return;
        }
        authFlowRunning = true;
        {
            engine::Routine step = TrySilentGoogleAuth(bundle, record);
            co_await std::move(step);
        }
        if (!outcome->value.value_or(false) && allowInteractive && !startupRetryRequested) {
            outcome->value.reset();
            {
                engine::Routine step = WaitForInteractiveGoogleAuth(record, bundle, legalStatusMessage);
                co_await std::move(step);
            }
        }
        authFlowRunning = false;
        callback(outcome->value.value_or(false));
        co_return;
    }
    if (!allowInteractive) {
        callback(false);
        co_return;
    }
    authFlowRunning = true;
    {
        engine::Routine step = WaitForInteractiveGoogleAuth(record, bundle, legalStatusMessage);
        co_await std::move(step);
    }
    authFlowRunning = false;
    callback(outcome->value.value_or(false));
}

engine::Routine GoogleSdkBootstrapFlow::TrySilentGoogleAuth(LegalBundle legalBundle, BoolCallback callback) {
    UpdateLoading(0.40f, "loading_status_checking_google");
    auto answer = std::make_shared<Answer<PlatformSignInResult>>();
    loginProvider->TrySilentSignIn(this,
                                   [answer](const PlatformSignInResult& result) { answer->value = result; });
    {
        const double deadline = Now() + SignInWaitSeconds;
        auto wait = engine::WaitUntil::owning(
            [answer, this, deadline] { return answer->value.has_value() || Now() >= deadline; });
        co_await wait;
    }
    if (!answer->value) {
        engine::log::warning("GoogleSdkBootstrapFlow: silent sign-in gave no answer in time.");
        callback(false);
        co_return;
    }
    if (!answer->value->Success) {
        engine::log::info(
            "GoogleSdkBootstrapFlow: silent sign-in failed. userCancelled={} noCredential={} error={}",
            GameServerLog::Flag(answer->value->UserCancelled),
            GameServerLog::Flag(answer->value->NoCredentialAvailable), LogField(answer->value->ErrorMessage));
        callback(false);
        co_return;
    }
    {
        engine::Routine step = AuthenticateWithGameServer(*answer->value, legalBundle, callback);
        co_await std::move(step);
    }
}

namespace {

struct InteractiveState {
    bool attemptRunning = false;
    bool succeeded = false;
    bool fatal = false;
    bool screenLost = false;
};

}  // namespace

engine::Routine GoogleSdkBootstrapFlow::WaitForInteractiveGoogleAuth(BoolCallback callback,
                                                                     LegalBundle legalBundle,
                                                                     std::string legalStatusMessage) {
    interactiveAuthFatal = false;
    IInteractiveSignInScreen* screen = GetLoginGateway(true);
    if (!screen) {
        bootstrapFatalMessage = TextOr("loading_error_message", "Login UI is unavailable. Please try again.");
        callback(false);
        co_return;
    }
    LoadingView::CloseView();
    screen->SetLegalBundle(legalBundle.get());

    auto state = std::make_shared<InteractiveState>();
    engine::Ref<GoogleSdkBootstrapFlow> self(this);
    screen->Show(
        [self, state, legalBundle] {
            GoogleSdkBootstrapFlow* flow = self.get();
            if (!flow || state->attemptRunning || state->succeeded || state->fatal)
                return;
            state->attemptRunning = true;
            flow->startRoutine(flow->InteractiveGoogleAuthAttempt(legalBundle, [self, state](bool ok) {
                state->attemptRunning = false;
                GoogleSdkBootstrapFlow* f = self.get();
                if (ok)
                    state->succeeded = true;
                else if (f && f->interactiveAuthFatal)
                    state->fatal = true;
            }));
        },
        legalStatusMessage);

    {
        auto wait = engine::WaitUntil::owning([state, this] {
            if (!state->attemptRunning && !GetLoginGateway(false))
                state->screenLost = true;
            return state->succeeded || state->fatal || state->screenLost;
        });
        co_await wait;
    }

    if (IInteractiveSignInScreen* shown = GetLoginGateway(false))
        shown->Hide();
    if (state->succeeded) {
        LoadingView::OpenView();
        UpdateLoading(0.6f, "google_login_status_success");
        callback(true);
        co_return;
    }
    if (state->screenLost && bootstrapFatalMessage.empty())
        bootstrapFatalMessage = TextOr("loading_error_message", "Login UI is unavailable. Please try again.");
    callback(false);
}

engine::Routine GoogleSdkBootstrapFlow::InteractiveGoogleAuthAttempt(LegalBundle legalBundle,
                                                                     BoolCallback callback) {
    auto answer = std::make_shared<Answer<PlatformSignInResult>>();
    loginProvider->SignInInteractively(
        this, [answer](const PlatformSignInResult& result) { answer->value = result; });
    {
        const double deadline = Now() + SignInWaitSeconds;
        auto wait = engine::WaitUntil::owning(
            [answer, this, deadline] { return answer->value.has_value() || Now() >= deadline; });
        co_await wait;
    }
    if (!answer->value) {
        // The account chooser never answered: the screen stays for another try.
        engine::log::warning("GoogleSdkBootstrapFlow: interactive sign-in gave no answer in time.");
        if (IInteractiveSignInScreen* screen = GetLoginGateway(false)) {
            screen->SetStatusByKey("google_login_status_failed");
            screen->SetBusy(false);
        }
        callback(false);
        co_return;
    }
    const PlatformSignInResult result = *answer->value;
    if (result.Success) {
        auto authenticated = std::make_shared<Answer<bool>>();
        {
            engine::Routine step = AuthenticateWithGameServer(
                result, legalBundle, [authenticated](bool ok) { authenticated->value = ok; });
            co_await std::move(step);
        }
        IInteractiveSignInScreen* screen = GetLoginGateway(false);
        if (authenticated->value.value_or(false)) {
            if (screen)
                screen->SetStatusByKey("google_login_status_success");
            callback(true);
        } else {
            if (screen)
                screen->SetBusy(false);
            callback(false);
        }
        co_return;
    }
    if (IInteractiveSignInScreen* screen = GetLoginGateway(false)) {
        screen->SetStatusByKey(result.UserCancelled ? "google_login_status_canceled"
                                                    : "google_login_status_failed");
        screen->SetBusy(false);
    }
    if (IsUnrecoverableSignInFailure(&result)) {
        interactiveAuthFatal = true;
        bootstrapFatalMessage =
            TextOr("google_login_status_failed", "Google sign-in is unavailable in the current environment.");
    }
    callback(false);
}

engine::Routine GoogleSdkBootstrapFlow::AuthenticateWithGameServer(PlatformSignInResult signInResult,
                                                                   LegalBundle legalBundle,
                                                                   BoolCallback callback) {
    const bool acceptedTerms = LoginLegalConsentStore::IsAccepted(legalBundle.get());
    UpdateLoading(0.46f, "loading_status_verifying_login");
    // The ID token and the nonce are credentials: only their lengths and the token's fingerprint are
    // logged.
    engine::log::info(
        "GoogleSdkBootstrapFlow: AuthenticateWithGameServer tokenLength={} tokenPrefix={} nonceLength={} "
        "displayName={} acceptedTerms={}",
        signInResult.IdToken.size(), GameServerLog::MaskCredential(signInResult.IdToken),
        signInResult.Nonce.size(), LogField(signInResult.DisplayName), GameServerLog::Flag(acceptedTerms));

    GoogleAuthRequest request;
    request.id_token = signInResult.IdToken;
    request.nonce = signInResult.Nonce;
    request.display_name = signInResult.DisplayName;
    request.accepted_terms = acceptedTerms;
    auto answer = std::make_shared<Answer<ServiceResult<AuthResponseData>>>();
    gameServerApi->AuthenticateWithGoogle(
        this, request, [answer](const ServiceResult<AuthResponseData>& r) { answer->value = r; });
    {
        auto wait = ServerAnswerWait([answer] { return answer->value.has_value(); });
        co_await wait;
    }
    const ServiceResult<AuthResponseData> result =
        answer->value ? *answer->value : ServiceResult<AuthResponseData>::Fail(NoAnswerText, 0, "");
    engine::log::info("GoogleSdkBootstrapFlow: /auth/google success={} statusCode={} error={} rawBody={}",
                      GameServerLog::Flag(result.Success), result.StatusCode, LogField(result.ErrorMessage),
                      GameServerLog::SanitizeJson(result.RawBody));

    if (result.Success && result.Data) {
        jwtSession->UpdateFromAuth(&*result.Data);
        jwtSession->Save();
        EnterSessionAccount();
        UpdateLoading(0.6f, "google_login_status_success");
        callback(true);
        co_return;
    }

    bool consentRefused = false;
    if (EqualsIgnoreCase(result.ErrorMessage, "terms_not_accepted")) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: server requires legal consent, resetting local consent state.");
        LoginLegalConsentStore::SetAccepted(legalBundle.get(), false);
        if (IInteractiveSignInScreen* screen = GetLoginGateway(true))
            screen->SetLegalBundle(legalBundle.get());
        consentRefused = true;
    }
    if (IInteractiveSignInScreen* screen = GetLoginGateway(false); screen && screen->IsVisible())
        screen->SetStatusByKey(consentRefused ? "google_login_status_prompt" : "google_login_status_failed");
    callback(false);
}

void GoogleSdkBootstrapFlow::EnterSessionAccount() {
    engine::Preferences* preferences = world().services().find<engine::Preferences>();
    if (!preferences || !jwtSession || jwtSession->UserId.empty())
        return;
    const GoogleSdkGameAdapters& adapters = GoogleSdkBootstrapHooks::GameAdapters();
    std::vector<std::string> keys = adapters.accountKeys;
    keys.emplace_back(GrantedPurchaseLedger::Key);
    if (AccountScope::Enter(*preferences, jwtSession->UserId, keys) != AccountScope::Change::Same &&
        adapters.accountEntered)
        adapters.accountEntered();
}

void GoogleSdkBootstrapFlow::ShowBlockingLoadingError(std::string_view message) {
    LoadingView* view = LoadingView::OpenView();
    const std::string text = message.empty()
                                 ? TextOr("loading_error_message", "Unable to continue. Please try again.")
                                 : std::string(message);
    engine::log::warning("GoogleSdkBootstrapFlow: start-up stopped. message={}", LogField(text));
    if (!view)
        return;
    view->SetStatusText(TextOr("loading_default_status", "Loading"));
    engine::Ref<GoogleSdkBootstrapFlow> self(this);
    view->ShowError(
        text,
        [self] {
            if (GoogleSdkBootstrapFlow* flow = self.get())
                flow->RetryBootstrapFromLoadingError();
        },
        nullptr);
}

void GoogleSdkBootstrapFlow::RetryBootstrapFromLoadingError() {
    bootstrapStarted = false;
    bootstrapFatalMessage.clear();
    interactiveAuthFatal = false;
    if (LoadingView* view = LoadingView::OpenView()) {
        view->SetProgress(0.0f);
        view->SetStatusText(TextOr("loading_status_initializing", "Initializing"));
    }
    startRoutine(BootstrapRoutine());
}

// --- Redeem

void GoogleSdkBootstrapFlow::Redeem(std::string code, ResultCallback callback) {
    startRoutine(RedeemRoutine(std::move(code), std::move(callback)));
}

void GoogleSdkBootstrapFlow::RedeemDetailed(std::string code, RedeemCallback callback) {
    startRoutine(RedeemDetailedRoutine(std::move(code), std::move(callback)));
}

engine::Routine GoogleSdkBootstrapFlow::RedeemDetailedRoutine(std::string code, RedeemCallback callback) {
    using Result = ServiceResult<RedeemResponseData>;
    if (code.empty()) {
        callback(Result::Fail("Redeem code cannot be empty.", 0, ""));
        co_return;
    }
    auto ready = std::make_shared<Answer<bool>>();
    {
        engine::Routine step = EnsureJwtSessionReadyRoutine(
            true, [ready](bool ok) { ready->value = ok; }, false);
        co_await std::move(step);
    }
    if (!ready->value.value_or(false)) {
        callback(Result::Fail("Login is required before redeeming.", 0, ""));
        co_return;
    }

    RedeemRequest request;
    request.code = code;
    auto answer = std::make_shared<Answer<Result>>();
    gameServerApi->Redeem(this, request, [answer](const Result& r) { answer->value = r; });
    {
        auto wait = ServerAnswerWait([answer] { return answer->value.has_value(); });
        co_await wait;
    }
    std::optional<Result> result = answer->value;

    if (result && result->StatusCode == 401) {
        auto renewed = std::make_shared<Answer<bool>>();
        {
            engine::Routine step = EnsureJwtSessionReadyRoutine(
                true, [renewed](bool ok) { renewed->value = ok; }, true);
            co_await std::move(step);
        }
        if (renewed->value.value_or(false)) {
            auto second = std::make_shared<Answer<Result>>();
            gameServerApi->Redeem(this, request, [second](const Result& r) { second->value = r; });
            auto wait = ServerAnswerWait([second] { return second->value.has_value(); });
            co_await wait;
            result = second->value;
        }
    }
    callback(result ? *result : Result::Fail("Redeem request failed.", 0, ""));
}

engine::Routine GoogleSdkBootstrapFlow::RedeemRoutine(std::string code, ResultCallback callback) {
    auto answer = std::make_shared<Answer<ServiceResult<RedeemResponseData>>>();
    {
        engine::Routine step = RedeemDetailedRoutine(
            std::move(code), [answer](const ServiceResult<RedeemResponseData>& r) { answer->value = r; });
        co_await std::move(step);
    }
    if (answer->value && answer->value->Success) {
        bool granted = false;
        if (rewardService && answer->value->Data) {
            const nlohmann::json reward(answer->value->Data->reward);
            granted = rewardService->ApplyReward(&reward);
        }
        if (granted) {
            SaveCloudSaveNow("redeem_reward");
            callback(true, "");
        } else {
            callback(false, "Redeem reward payload is invalid.");
        }
        co_return;
    }
    callback(false, answer->value ? answer->value->ErrorMessage : std::string("Redeem request failed."));
}

// --- Sign-out and account switch

void GoogleSdkBootstrapFlow::SignOut(ResultCallback callback) {
    startRoutine(SignOutRoutine(std::move(callback)));
}

void GoogleSdkBootstrapFlow::SwitchAccount(ResultCallback callback) {
    startRoutine(SwitchAccountRoutine(std::move(callback)));
}

engine::Routine GoogleSdkBootstrapFlow::SignOutRoutine(ResultCallback callback) {
    {
        engine::Routine step = AccountResetRoutine(std::move(callback));
        co_await std::move(step);
    }
}

engine::Routine GoogleSdkBootstrapFlow::SwitchAccountRoutine(ResultCallback callback) {
    {
        engine::Routine step = AccountResetRoutine(std::move(callback));
        co_await std::move(step);
    }
}

engine::Routine GoogleSdkBootstrapFlow::AccountResetRoutine(ResultCallback callback) {
    InitializeOnce();
    if (authFlowRunning) {
        callback(false, "Authentication is busy. Please try again.");
        co_return;
    }
    loginProvider->Initialize();
    auto answer = std::make_shared<Answer<PlatformSignOutResult>>();
    loginProvider->SignOut(this, [answer](const PlatformSignOutResult& r) { answer->value = r; });
    {
        const double deadline = Now() + SignOutWaitSeconds;
        auto wait = engine::WaitUntil::owning(
            [answer, this, deadline] { return answer->value.has_value() || Now() >= deadline; });
        co_await wait;
    }
    if (answer->value && answer->value->Success) {
        ResetRuntimeStateForReauth();
        callback(true, "");
        RestartToStartScene();
        co_return;
    }
    callback(false, answer->value ? answer->value->ErrorMessage : std::string("Sign out failed."));
}

void GoogleSdkBootstrapFlow::ResetRuntimeStateForReauth() {
    jwtSession->Clear();
    jwtSession->Save();
    pendingBootstrapCompleted.clear();
    bootstrapStarted = false;
    bootstrapCompleted = false;
    authFlowRunning = false;
}

void GoogleSdkBootstrapFlow::RestartToStartScene() {
    if (IInteractiveSignInScreen* screen = GetLoginGateway(false))
        screen->Hide();
    LoadingView::CloseView();
    OnlineViewLayer::ClearInfo();
    const GoogleSdkGameAdapters& adapters = GoogleSdkBootstrapHooks::GameAdapters();
    if (adapters.setLoadingSceneTarget)
        adapters.setLoadingSceneTarget("Home");
    world().scenes().loadScene("Loading");
}

// --- Cloud-save hooks

void GoogleSdkBootstrapFlow::MarkCloudSaveDirty(std::string_view reason) {
    ForwardCloudSave(reason, false);
}

void GoogleSdkBootstrapFlow::SaveCloudSaveNow(std::string_view reason) {
    ForwardCloudSave(reason, true);
}

}  // namespace online
