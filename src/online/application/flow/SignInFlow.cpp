/*
 * Turns a platform sign-in into a game-server session. EnsureSessionReady fetches the legal
 * bundle, then reuses the stored token, tries a silent sign-in or waits on the sign-in screen,
 * depending on stored consent and the caller's flags. Both sign-in paths meet in
 * AuthenticateWithGameServer, which stores the session and switches the local progress to its
 * account. authFlowRunning marks a sign-in in progress: EnsureSessionReady waits for it and
 * SignOut refuses. Failure details travel beside the plain bool answers, in the startup state's
 * fatalMessage and interactiveAuthFatal.
 */
#include "online/application/flow/SignInFlow.h"

#include <utility>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/storage/CredentialStore.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/ILegalLocaleProvider.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/auth/GoogleLoginProvider.h"
#include "online/auth/ILoginProvider.h"
#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"
#include "online/server/JwtSession.h"
#include "online/support/AccountScope.h"
#include "online/support/TextCase.h"

namespace online {

namespace {

// Shared by the screen's sign-in callback, the attempt it starts and the routine waiting for the
// outcome. It is held by shared_ptr because the callback may outlive the waiting routine's frame.
struct InteractiveState {
    bool attemptRunning = false;
    bool succeeded = false;
    // Ends the wait without success; a recoverable failure sets neither this nor succeeded, which
    // leaves the screen open for another try.
    bool fatal = false;
    // Set when the screen is gone while no attempt runs, since nobody could then start one and the
    // wait would never end.
    bool screenLost = false;
};

}  // namespace

SignInFlow::SignInFlow(FlowContext& context) : context(context) {
    const OnlineImports& imports = context.Imports();
    const GoogleSdkLocalConfig& config = context.Config();
    engine::Services& services = context.Host().world().services();
    jwtSession = std::make_unique<JwtSession>(
        JwtSession::Load(services.get<engine::Preferences>(), services.get<engine::CredentialStore>()));
    networkClient =
        imports.networkClient ? imports.networkClient(config) : std::make_unique<HttpNetworkClient>();
    // The API is handed the transport and the session, so both have to be built before it. The
    // members are declared in the same order, which destroys the API first.
    gameServerApi = std::make_unique<GameServerApi>(config, *networkClient, *jwtSession);
    loginProvider = imports.loginProvider ? imports.loginProvider(config)
                                          : std::make_unique<GoogleLoginProvider>(&config);
    legalLocaleProvider = imports.legalLocaleProvider ? imports.legalLocaleProvider() : nullptr;
}

SignInFlow::~SignInFlow() = default;

bool SignInFlow::HasValidSession() const {
    return jwtSession && jwtSession->HasValidToken();
}

void SignInFlow::InitializeProvider() {
    loginProvider->Initialize();
}

bool SignInFlow::IsUnrecoverableSignInFailure(const PlatformSignInResult* result) {
    // Checked before the cancellation, so a result with both NoCredentialAvailable and
    // UserCancelled set counts as unrecoverable.
    if (!result || result->NoCredentialAvailable)
        return true;
    if (result->UserCancelled)
        return false;
    return !result->ErrorMessage.empty();
}

IInteractiveSignInScreen* SignInFlow::SignInScreen(bool create) const {
    const OnlineImports& imports = context.Imports();
    if (!imports.signInScreen)
        return nullptr;
    // May be null, above all with create false, so callers check it. The client policy is applied
    // on the create path alone; a lookup leaves the screen as it is.
    IInteractiveSignInScreen* screen = imports.signInScreen(create);
    if (screen && create)
        screen->SetClientPolicy(context.Config().allowLoginWhenNoLegalDocument,
                                context.Config().requireAgreementCheckbox);
    return screen;
}

engine::Routine SignInFlow::EnsureSessionReady(bool allowInteractive, BoolCallback callback,
                                               bool requireFreshSignIn) {
    const GoogleSdkLocalConfig& config = context.Config();
    StartupState& startup = context.Startup();
    // Missing configuration ends in a plain false with no fatalMessage set.
    if (!config.HasGoogleClientConfig() || !config.HasGameServerConfig()) {
        callback(false);
        co_return;
    }
    // Lets a sign-in already in progress finish first; the session it leaves can then be reused
    // below instead of signing in again. This wait has no time limit of its own.
    co_await engine::WaitWhile{[this] { return authFlowRunning; }};

    FlowContext::UpdateLoading(0.34f, "loading_status_fetching_legal");
    const std::string locale =
        legalLocaleProvider ? legalLocaleProvider->GetLegalLocale() : std::string("en-US");
    auto legal = Answer<ServiceResult<LoginLegalBundleResponseData>>::Expect();
    gameServerApi->GetLoginLegalBundle(&context.Host(), locale.empty() ? std::string("en-US") : locale,
                                       legal->Fill());
    {
        auto wait = context.ServerAnswerWait(legal);
        co_await wait;
    }
    // A requested retry with no legal answer ends here, before the missing answer is turned into a
    // failure that could set fatalMessage.
    if (startup.retryRequested && !legal->value) {
        callback(false);
        co_return;
    }
    const ServiceResult<LoginLegalBundleResponseData> result =
        legal->value ? *legal->value
                     : ServiceResult<LoginLegalBundleResponseData>::Fail(FlowContext::NoAnswerText, 0, "");

    // Stays null when the load failed or succeeded without data; the consent check and the screen
    // are then given null.
    LegalBundle bundle;
    if (!result.Success)
        engine::log::warning(
            "GoogleSdkBootstrapFlow: legal bundle load failed statusCode={} error={} rawBody={}",
            result.StatusCode, FlowContext::LogField(result.ErrorMessage),
            GameServerLog::SanitizeJson(result.RawBody));
    else if (result.Data)
        bundle = std::make_shared<const LoginLegalBundleResponseData>(*result.Data);

    // Without the legal text, sign-in goes on only if the client configuration allows it. When it
    // does, the message built below is passed to the screen instead.
    if (!result.Success && !config.allowLoginWhenNoLegalDocument) {
        startup.fatalMessage = FlowContext::TextOr("google_login_legal_failed",
                                                   "Unable to load the latest terms. Please try again.");
        callback(false);
        co_return;
    }
    const std::string legalStatusMessage =
        result.Success ? std::string() : FlowContext::TextOr("google_login_legal_failed", "");

    auto outcome = Answer<bool>::Expect();
    // Stored consent for this bundle opens the paths without a screen. Lacking it, even a valid
    // token is not reused: the player has to go through the sign-in screen.
    if (LoginLegalConsentStore::IsAccepted(bundle.get())) {
        // Reuse needs a valid token that is also not due for refresh, asked with a window of 3600
        // seconds, one hour. A caller that just got a 401 passes requireFreshSignIn to skip this
        // shortcut.
        if (!requireFreshSignIn && jwtSession->HasValidToken() &&
            !jwtSession->ShouldRefreshToken(JwtRefreshWindowSeconds)) {
            callback(true);
            co_return;
        }
        authFlowRunning = true;
        {
            engine::Routine step = TrySilentSignIn(bundle, outcome->Fill());
            co_await std::move(step);
        }
        // The screen follows a failed silent try only if the caller allows it and no retry is
        // pending; otherwise the silent failure is the answer.
        if (!outcome->value.value_or(false) && allowInteractive && !startup.retryRequested) {
            // Drops the silent try's false, so the value read at the end can come only from the
            // interactive sign-in.
            outcome->value.reset();
            {
                engine::Routine step = WaitForInteractiveSignIn(outcome->Fill(), bundle, legalStatusMessage);
                co_await std::move(step);
            }
        }
        // Cleared before the callback, so code that runs from it can call SignOut without being
        // told that authentication is busy.
        authFlowRunning = false;
        callback(outcome->value.value_or(false));
        co_return;
    }
    // Consent can't be given without the screen, so a caller that forbids it gets false here, with
    // no silent try.
    if (!allowInteractive) {
        callback(false);
        co_return;
    }
    authFlowRunning = true;
    {
        engine::Routine step = WaitForInteractiveSignIn(outcome->Fill(), bundle, legalStatusMessage);
        co_await std::move(step);
    }
    authFlowRunning = false;
    callback(outcome->value.value_or(false));
}

engine::Routine SignInFlow::TrySilentSignIn(LegalBundle legalBundle, BoolCallback callback) {
    FlowContext::UpdateLoading(0.40f, "loading_status_checking_google");
    auto answer = Answer<PlatformSignInResult>::Expect();
    loginProvider->TrySilentSignIn(&context.Host(), answer->Fill());
    {
        auto wait = context.AnswerWait(answer, SignInWaitSeconds);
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
            GameServerLog::Flag(answer->value->NoCredentialAvailable),
            FlowContext::LogField(answer->value->ErrorMessage));
        callback(false);
        co_return;
    }
    {
        // The callback is passed on and answered there, so this path must not call it again.
        engine::Routine step = AuthenticateWithGameServer(*answer->value, legalBundle, callback);
        co_await std::move(step);
    }
}

engine::Routine SignInFlow::WaitForInteractiveSignIn(BoolCallback callback, LegalBundle legalBundle,
                                                     std::string legalStatusMessage) {
    StartupState& startup = context.Startup();
    // Clears a flag left by an earlier sign-in; otherwise the first recoverable failure, such as a
    // cancellation, would be read as fatal.
    startup.interactiveAuthFatal = false;
    IInteractiveSignInScreen* screen = SignInScreen(true);
    if (!screen) {
        startup.fatalMessage =
            FlowContext::TextOr("loading_error_message", "Login UI is unavailable. Please try again.");
        callback(false);
        co_return;
    }
    // The loading view gives way to the sign-in screen and is opened again below once the sign-in
    // succeeds.
    LoadingView::CloseView();
    screen->SetLegalBundle(legalBundle.get());

    auto state = std::make_shared<InteractiveState>();
    // The flow lives as long as its host; the handle tells whether it still does.
    engine::Ref<engine::Component> host(&context.Host());
    screen->Show(
        [this, host, state, legalBundle] {
            // Ignores a press while an attempt runs or after the outcome is settled, so two
            // attempts never overlap on this state. The host is checked first because `this` can't
            // be relied on once it is gone.
            if (!host.get() || state->attemptRunning || state->succeeded || state->fatal)
                return;
            state->attemptRunning = true;
            host.get()->startRoutine(InteractiveSignInAttempt(legalBundle, [this, host, state](bool ok) {
                state->attemptRunning = false;
                if (ok)
                    state->succeeded = true;
                else if (host.get() && context.Startup().interactiveAuthFatal)
                    state->fatal = true;
            }));
        },
        legalStatusMessage);

    {
        // Waits as long as the player needs, with no time limit. A vanished screen counts as lost
        // only between attempts, so an attempt under way still gets to finish and report.
        auto wait = engine::WaitUntil::owning([state, this] {
            if (!state->attemptRunning && !SignInScreen(false))
                state->screenLost = true;
            return state->succeeded || state->fatal || state->screenLost;
        });
        co_await wait;
    }

    if (IInteractiveSignInScreen* shown = SignInScreen(false))
        shown->Hide();
    // Tested before screenLost, because both can be set: an attempt may succeed after its screen
    // has disappeared, and that is still a success.
    if (state->succeeded) {
        LoadingView::OpenView();
        FlowContext::UpdateLoading(0.6f, "google_login_status_success");
        callback(true);
        co_return;
    }
    // An earlier fatalMessage is kept, since it names the more specific cause.
    if (state->screenLost && startup.fatalMessage.empty())
        startup.fatalMessage =
            FlowContext::TextOr("loading_error_message", "Login UI is unavailable. Please try again.");
    callback(false);
}

engine::Routine SignInFlow::InteractiveSignInAttempt(LegalBundle legalBundle, BoolCallback callback) {
    auto answer = Answer<PlatformSignInResult>::Expect();
    loginProvider->SignInInteractively(&context.Host(), answer->Fill());
    {
        auto wait = context.AnswerWait(answer, SignInWaitSeconds);
        co_await wait;
    }
    if (!answer->value) {
        // The account chooser never answered: the screen stays for another try.
        engine::log::warning("GoogleSdkBootstrapFlow: interactive sign-in gave no answer in time.");
        if (IInteractiveSignInScreen* screen = SignInScreen(false)) {
            screen->SetStatusByKey("google_login_status_failed");
            screen->SetBusy(false);
        }
        callback(false);
        co_return;
    }
    const PlatformSignInResult result = *answer->value;
    if (result.Success) {
        auto authenticated = Answer<bool>::Expect();
        {
            engine::Routine step = AuthenticateWithGameServer(result, legalBundle, authenticated->Fill());
            co_await std::move(step);
        }
        // Looked up again after the wait, since the screen may have gone in the meantime; a
        // pointer from before could dangle.
        IInteractiveSignInScreen* screen = SignInScreen(false);
        if (authenticated->value.value_or(false)) {
            if (screen)
                screen->SetStatusByKey("google_login_status_success");
            callback(true);
        } else {
            // Only the busy state is released here; AuthenticateWithGameServer has already set the
            // status text. interactiveAuthFatal is untouched, so a server refusal leaves the
            // player free to try again.
            if (screen)
                screen->SetBusy(false);
            callback(false);
        }
        co_return;
    }
    if (IInteractiveSignInScreen* screen = SignInScreen(false)) {
        screen->SetStatusByKey(result.UserCancelled ? "google_login_status_canceled"
                                                    : "google_login_status_failed");
        screen->SetBusy(false);
    }
    // Both startup fields have to be set before the callback, which decides from
    // interactiveAuthFatal whether the wait ends. Example: UserCancelled alone keeps the screen,
    // while a failure with an error message and no cancellation closes it.
    if (IsUnrecoverableSignInFailure(&result)) {
        context.Startup().interactiveAuthFatal = true;
        context.Startup().fatalMessage = FlowContext::TextOr(
            "google_login_status_failed", "Google sign-in is unavailable in the current environment.");
    }
    callback(false);
}

engine::Routine SignInFlow::AuthenticateWithGameServer(PlatformSignInResult signInResult,
                                                       LegalBundle legalBundle, BoolCallback callback) {
    // Read at sending time, so the request carries the consent stored now, not the result
    // EnsureSessionReady saw before the screen was shown.
    const bool acceptedTerms = LoginLegalConsentStore::IsAccepted(legalBundle.get());
    FlowContext::UpdateLoading(0.46f, "loading_status_verifying_login");
    // The ID token and the nonce are credentials: only their lengths and the token's fingerprint are
    // logged.
    engine::log::info(
        "GoogleSdkBootstrapFlow: AuthenticateWithGameServer tokenLength={} tokenPrefix={} nonceLength={} "
        "displayName={} acceptedTerms={}",
        signInResult.IdToken.size(), GameServerLog::MaskCredential(signInResult.IdToken),
        signInResult.Nonce.size(), FlowContext::LogField(signInResult.DisplayName),
        GameServerLog::Flag(acceptedTerms));

    GoogleAuthRequest request;
    request.id_token = signInResult.IdToken;
    request.nonce = signInResult.Nonce;
    request.display_name = signInResult.DisplayName;
    request.accepted_terms = acceptedTerms;
    auto answer = Answer<ServiceResult<AuthResponseData>>::Expect();
    gameServerApi->AuthenticateWithGoogle(&context.Host(), request, answer->Fill());
    {
        auto wait = context.ServerAnswerWait(answer);
        co_await wait;
    }
    // A missing answer becomes a failure with status 0, so the logging and the failure path below
    // need no separate case.
    const ServiceResult<AuthResponseData> result =
        answer->value ? *answer->value
                      : ServiceResult<AuthResponseData>::Fail(FlowContext::NoAnswerText, 0, "");
    engine::log::info("GoogleSdkBootstrapFlow: /auth/google success={} statusCode={} error={} rawBody={}",
                      GameServerLog::Flag(result.Success), result.StatusCode,
                      FlowContext::LogField(result.ErrorMessage),
                      GameServerLog::SanitizeJson(result.RawBody));

    // Success without data is treated as a failure, as there would be no session to store. The
    // order matters: EnterSessionAccount reads the UserId of the updated session, and the callback
    // comes last so that its receiver finds the session saved and the account's progress in place.
    if (result.Success && result.Data) {
        jwtSession->UpdateFromAuth(&*result.Data);
        jwtSession->Save();
        EnterSessionAccount();
        FlowContext::UpdateLoading(0.6f, "google_login_status_success");
        callback(true);
        co_return;
    }

    bool consentRefused = false;
    if (EqualsIgnoreCase(result.ErrorMessage, "terms_not_accepted")) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: server requires legal consent, resetting local consent state.");
        // With the local consent withdrawn, the next EnsureSessionReady skips the token and the
        // silent try and goes to the screen.
        LoginLegalConsentStore::SetAccepted(legalBundle.get(), false);
        // Created if needed, because the refusal can also come from a silent sign-in, when no
        // screen has been shown yet.
        if (IInteractiveSignInScreen* screen = SignInScreen(true))
            screen->SetLegalBundle(legalBundle.get());
        consentRefused = true;
    }
    // A created screen may not be visible yet; the status is set only on one the player can see,
    // asking for consent or reporting the failure.
    if (IInteractiveSignInScreen* screen = SignInScreen(false); screen && screen->IsVisible())
        screen->SetStatusByKey(consentRefused ? "google_login_status_prompt" : "google_login_status_failed");
    callback(false);
}

void SignInFlow::EnterSessionAccount() {
    engine::Preferences* preferences = context.Host().world().services().find<engine::Preferences>();
    if (!preferences || !jwtSession || jwtSession->UserId.empty())
        return;
    const OnlineImports& imports = context.Imports();
    std::vector<std::string> keys = imports.accountKeys;
    // The purchase ledger's key joins a copy of the game's own keys, so the record of granted
    // purchases changes accounts together with the progress.
    keys.emplace_back(GrantedPurchaseLedger::Key);
    // The game is told only when the account really changed; signing in again as the same user
    // leaves its loaded state alone.
    if (AccountScope::Enter(*preferences, jwtSession->UserId, keys) != AccountScope::Change::Same &&
        imports.accountEntered)
        imports.accountEntered();
}

engine::Routine SignInFlow::SignOut(ResultCallback callback) {
    // Refused rather than queued: a running sign-in could otherwise store a new session right
    // after this one was cleared.
    if (authFlowRunning) {
        callback(false, "Authentication is busy. Please try again.");
        co_return;
    }
    loginProvider->Initialize();
    auto answer = Answer<PlatformSignOutResult>::Expect();
    loginProvider->SignOut(&context.Host(), answer->Fill());
    {
        auto wait = context.AnswerWait(answer, SignOutWaitSeconds);
        co_await wait;
    }
    if (answer->value && answer->value->Success) {
        // Cleared and then saved, so the stored copy is emptied as well and a restart does not
        // bring the session back. When the provider fails or does not answer in time, the session
        // is kept.
        jwtSession->Clear();
        jwtSession->Save();
        authFlowRunning = false;
        callback(true, "");
        co_return;
    }
    callback(false, answer->value ? answer->value->ErrorMessage : std::string("Sign out failed."));
}

}  // namespace online
