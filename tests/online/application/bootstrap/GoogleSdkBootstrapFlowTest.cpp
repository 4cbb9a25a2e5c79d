// The start-up flow against scripted sign-in, a fake transport and a fake sign-in screen, on a
// stepped clock.
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/CredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/flow/FlowContext.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/application/flow/SignInFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/server/JwtSession.h"
#include "online/server/LegalRecords.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/DevelopmentSwitch.h"
#include "online/support/ImportsSetUp.h"
#include "online/ui/ConfigCtrl.h"
#include "support/SecretsUsed.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using testing::FakeSignInScreen;
using testing::RecordingRewardAdapter;
using testing::RoutedNetworkClient;
using testing::ScriptedLogin;

// SetUp installs this as the Unix time, in seconds. Session expiries are written relative to it,
// so Now + 3600 is a session with exactly one hour left.
constexpr std::int64_t Now = 1'760'000'000;
constexpr const char* LegalPath = "/api/v1/legal/login-bundle";
constexpr const char* AuthPath = "/api/v1/auth/google";
constexpr const char* RedeemPath = "/api/v1/redeem";
// The legal bundle reply and the consent helpers must name the same policy set. Consent is looked
// up with a bundle that carries only this id, so a differing value would make stored consent
// invisible to the start-up.
constexpr const char* PolicySet = "policy-set-7";
constexpr const char* SessionToken = "session-token-b51f0c7a9e2d44f1";

// Expected texts are resolved by key, so the tests pin down which message appears and stay valid
// when its wording changes.
std::string Text(const char* key) {
    return ConfigCtrl::GetStringByKey(key);
}

// The data argument is pasted in unquoted and must already be valid JSON text. Ok("null") gives
// {"code":0,"message":"ok","data":null}, while a bare word would make the body unparsable.
NetworkResponse Ok(const std::string& data) {
    return RoutedNetworkClient::Reply(200, R"({"code":0,"message":"ok","data":)" + data + "}");
}
NetworkResponse LegalBundle() {
    return Ok(
        std::string(R"({"policy_set_id":")") + PolicySet +
        R"(","documents":[{"document_type":"terms_of_service","title":"Terms","raw_text":"Be kind."}]})");
}
// The default expiry is a day ahead, far outside the 3600-second renewal window, so a session
// signed in with this reply is not renewed merely because a redeem follows.
NetworkResponse Authenticated(std::int64_t expiresAt = Now + 86'400) {
    return Ok(std::string(R"({"token":")") + SessionToken +
              R"(","user_id":"u-1","display_name":"Player One",)" + R"("expires_at":)" +
              std::to_string(expiresAt) + "}");
}
// The refusal travels as HTTP 200 with a non-zero code in the body, so it can only be recognised
// after the envelope is parsed. Unauthorised differs in that the HTTP status itself is 401.
NetworkResponse TermsRefused() {
    return RoutedNetworkClient::Reply(200, R"({"code":2002,"message":"terms_not_accepted","data":null})");
}
NetworkResponse Unauthorised() {
    return RoutedNetworkClient::Reply(401, R"({"code":1001,"message":"Session is missing.","data":null})");
}
// The reward is raw JSON, like the data of Ok. Passing "{}" makes an accepted redeem whose reward
// holds nothing, which the simple redeem has to reject.
NetworkResponse Redeemed(const std::string& reward = R"({"coins":50})") {
    return Ok(R"({"reward":)" + reward + "}");
}

// A complete set of online settings. Tests get an offline start by clearing googleWebClientId
// alone, and the timeoutSeconds of 5 is the base of the hung-call wait checked further down.
GoogleSdkLocalConfig OnlineConfig() {
    GoogleSdkLocalConfig c;
    c.gameServerBaseUrl = "http://127.0.0.1:18480";
    c.appId = "quillory-test-app";
    c.appSecret = "test-app-secret-7f3a9c2e51d4";
    c.googleWebClientId = "test-web-client";
    c.timeoutSeconds = 5;
    return c;
}

// The fixture owns the world and the fakes, while a flow gets only pass-throughs to them. Queued
// answers and call counts therefore carry over when a flow is destroyed and made again within a
// test, which is why looping tests compare differences rather than totals.
class BootstrapFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setUnixTimeOverride(Now);
        engine::testing::recordSecretUsed(SessionToken);
        engine::testing::recordSecretUsed(ScriptedLogin::SignedIn().IdToken);
        // These entries answer any call to a path that has nothing queued. A reply given to Queue
        // is used once and takes precedence, after which the path falls back to its default.
        network.defaults[LegalPath] = LegalBundle();
        network.defaults[AuthPath] = Authenticated();
        network.defaults[RedeemPath] = Redeemed();
        Install(OnlineConfig());
    }
    // Looks the flow up with Instance, since Flow would create one just to destroy it. The frame
    // after the destroy lets the removal finish before the view is closed. The development switch
    // and the time override are process-wide and would otherwise leak into the next test.
    void TearDown() override {
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            sw->destroy(&flow->object());
        sw.frame();
        LoadingView::CloseView();
        DevelopmentSwitch::setEnabled(false);
        engine::setUnixTimeOverride(std::nullopt);
    }

    // The flow reaches the fixture's fakes through pass-throughs.
    void Install(GoogleSdkLocalConfig config) {
        // Services and adapters are installed as two separate sets of imports. Their lambdas
        // capture the fixture, so no flow may outlive it. A test that needs other settings calls
        // this again before the flow that should use them is created.
        OnlineImports overrides;
        overrides.config = std::move(config);
        overrides.loginProvider = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<ILoginProvider> {
            return std::make_unique<testing::LoginPassThrough>(login);
        };
        overrides.networkClient = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<INetworkClient> {
            return std::make_unique<testing::NetworkPassThrough>(network);
        };
        testing::SetServices(sw.world(), std::move(overrides));
        OnlineImports adapters;
        adapters.rewardAdapter = [this] { return rewards; };
        // With create false the flow only asks for a screen that already exists, so null is
        // returned until some call has passed true. Nothing resets screenCreated, so the screen
        // then stays available for the rest of the test. Clearing screenAvailable refuses even a
        // create, which is how the NoSignInScreen case arises.
        adapters.signInScreen = [this](bool create) -> IInteractiveSignInScreen* {
            if (!screenAvailable)
                return nullptr;
            if (create)
                screenCreated = true;
            return screenCreated ? &screen : nullptr;
        };
        // The scene name arrives as a view and is copied, because the test reads it long after
        // this call has returned.
        adapters.setLoadingSceneTarget = [this](std::string_view scene) {
            loadingTarget = std::string(scene);
        };
        testing::SetAdapters(sw.world(), std::move(adapters));
    }

    // Creates the flow when there is none, so the first call after Recreate builds a new one. Use
    // Instance to look without creating.
    GoogleSdkBootstrapFlow* Flow() { return GoogleSdkBootstrapFlow::EnsureInstance(); }

    // Starts the start-up behind an open loading card, counting completions.
    void Begin() {
        // The card is opened first so that the start-up has somewhere to show its progress and
        // errors from its very first step.
        LoadingView::OpenView();
        Flow()->BeginBootstrap([this] { ++completions; });
    }
    // The condition is tested before each frame, so one that already holds steps no frame at all.
    // It is evaluated once more for the return value, so a condition that turned true after the
    // last allowed frame still counts. Conditions therefore run repeatedly and must tolerate that.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            sw.frame();
        return done();
    }
    // Only the policy set id is filled in, which is enough to identify the consent. Without this
    // call the start-up skips silent sign-in and goes to the sign-in screen.
    void AcceptStoredConsent() {
        LoginLegalBundleResponseData bundle;
        bundle.policy_set_id = PolicySet;
        LoginLegalConsentStore::SetAccepted(&bundle, true);
    }
    bool ConsentStored() {
        LoginLegalBundleResponseData bundle;
        bundle.policy_set_id = PolicySet;
        return LoginLegalConsentStore::IsAccepted(&bundle);
    }
    // A new flow, which reads the stored session afresh.
    void Recreate() {
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            sw->destroy(&flow->object());
        // The frame completes the destruction, so the next Flow call builds a new flow instead of
        // meeting the old one. Stored consent and the fakes are left as they were.
        sw.frame();
    }
    // Writes through the same preferences and credential store that the flow loads its session
    // from. Call it before the flow is created, because an existing flow has already read its
    // session and would not notice the change.
    void StoreSession(std::int64_t expiresAt) {
        engine::Services& services = sw->services();
        JwtSession session =
            JwtSession::Load(services.get<engine::Preferences>(), services.get<engine::CredentialStore>());
        session.Token = SessionToken;
        session.UserId = "u-1";
        session.ExpiresAt = expiresAt;
        session.Save();
    }
    // A closed card and a card without an error both give "<no error>", so waiting loops can poll
    // this while the sign-in screen has replaced the card. "<no text>" marks an error panel whose
    // label is missing, which then fails the text comparison instead of crashing.
    std::string ErrorShown() const {
        LoadingView* view = LoadingView::Instance();
        if (!view || !view->ErrorShowing())
            return "<no error>";
        return view->errorText ? view->errorText->text : std::string("<no text>");
    }

    // Declared before the fakes and so destroyed after them. TearDown has to destroy the flow
    // itself, while the fakes that its pass-throughs refer to are still alive.
    engine::testing::SteppedWorld sw;
    ScriptedLogin login;
    RoutedNetworkClient network;
    FakeSignInScreen screen;
    bool screenAvailable = true;
    bool screenCreated = false;
    // Shared, because the adapter factory hands out the same object to each flow while the test
    // keeps reading what was granted.
    std::shared_ptr<RecordingRewardAdapter> rewards = std::make_shared<RecordingRewardAdapter>();
    std::string loadingTarget;
    int completions = 0;
};

// --- Start-up

TEST_F(BootstrapFlowTest, AStartWithStoredConsentWalksItsProgressStepsAndSignsInSilently) {
    AcceptStoredConsent();
    StoreSession(Now + 5 * 86'400);  // valid for days: the start-up still signs in afresh
    // Holding the silent sign-in's answer freezes the start-up at its 0.40 step until Release, so
    // that step is certain to be sampled.
    login.HoldNext();
    std::vector<std::pair<float, std::string>> seen;
    // Records a pair of progress and status only when it differs from the last one. A step that
    // lasts many frames thus appears once, and the extra evaluations made by StepUntil add
    // nothing.
    auto sample = [&] {
        if (LoadingView* view = LoadingView::Instance())
            if (seen.empty() || seen.back() != std::make_pair(view->TargetProgress(), view->Status()))
                seen.emplace_back(view->TargetProgress(), view->Status());
    };
    Begin();
    sample();
    ASSERT_TRUE(StepUntil([&] {
        sample();
        return static_cast<bool>(login.held);
    }));
    login.Release(ScriptedLogin::SignedIn());
    // Sampled straight after the release, without a frame in between, because the flow may already
    // have moved to the verifying step inside that call and could leave it again during the next
    // frame.
    sample();
    ASSERT_TRUE(StepUntil([&] {
        sample();
        return completions > 0;
    }));
    sample();

    // The progress values are compared exactly, so these literals must be the very floats the flow
    // sets. The comparison also fails on an additional step, a repeated one or a changed order.
    const std::vector<std::pair<float, std::string>> expected = {
        {0.34f, Text("loading_status_fetching_legal")},
        {0.40f, Text("loading_status_checking_google")},
        {0.46f, Text("loading_status_verifying_login")},
        {0.98f, Text("loading_status_entering_game")},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(login.silentCalls, 1);
    EXPECT_EQ(login.interactiveCalls, 0);
    EXPECT_EQ(screen.shows, 0);
    EXPECT_EQ(network.Count(AuthPath), 1);
    EXPECT_TRUE(Flow()->IsBootstrapCompleted());
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
    EXPECT_TRUE(Flow()->CanUsePayments());
    EXPECT_FALSE(Flow()->SignIn().IsAuthFlowRunning());
}

TEST_F(BootstrapFlowTest, AFirstStartShowsTheSignInScreenAndReturnsToTheCardAfterSigningIn) {
    Begin();
    ASSERT_TRUE(StepUntil([&] { return screen.visible; }));
    EXPECT_EQ(LoadingView::Instance(), nullptr) << "the card closes for the screen";
    EXPECT_EQ(login.silentCalls, 0) << "no consent: silent sign-in is skipped";
    EXPECT_TRUE(screen.requireAgreementCheckbox);
    EXPECT_FALSE(screen.ticked);
    EXPECT_TRUE(Flow()->SignIn().IsAuthFlowRunning());

    // Press reports whether the sign-in was actually started. The same call succeeds after Tick,
    // which shows that the box alone was holding it back.
    EXPECT_FALSE(screen.Press()) << "the unticked box blocks sign-in";
    screen.Tick();
    ASSERT_TRUE(screen.Press());
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));

    EXPECT_FALSE(screen.visible);
    ASSERT_NE(LoadingView::Instance(), nullptr);
    EXPECT_EQ(LoadingView::Instance()->Status(), Text("loading_status_entering_game"));
    ASSERT_NE(network.Last(AuthPath), nullptr);
    // The tick made on the screen must reach the server in the sign-in request as well as the
    // local consent store, so both are checked.
    EXPECT_NE(network.Last(AuthPath)->Body.find(R"("accepted_terms":true)"), std::string::npos);
    EXPECT_TRUE(ConsentStored());
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
}

TEST_F(BootstrapFlowTest, CallersBeforeCompletionAreNotifiedOnceInOrderAndLaterOnesAtOnce) {
    AcceptStoredConsent();
    std::vector<int> order;
    LoadingView::OpenView();
    Flow()->BeginBootstrap([&] { order.push_back(1); });
    Flow()->BeginBootstrap([&] { order.push_back(2); });
    // Both callers are queued behind one running start-up. The second call adds its callback and
    // does not start another routine, which the single legal request below confirms.
    EXPECT_EQ(Flow()->PendingCallerCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return Flow()->IsBootstrapCompleted(); }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(network.Count(LegalPath), 1) << "one start-up routine served both";

    // After completion the callback runs inside the call itself, so the order is checked before
    // any frame is stepped. The three frames that follow show that nobody is notified a second
    // time.
    Flow()->BeginBootstrap([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    sw.frames(3);
    EXPECT_EQ(order.size(), 3u);
}

// One missing setting is enough to go offline. No frame is stepped between Begin and the checks,
// so the completion must happen inside BeginBootstrap and without sending a request.
TEST_F(BootstrapFlowTest, WithoutOnlineSettingsTheStartUpCompletesOfflineAtOnce) {
    GoogleSdkLocalConfig offline = OnlineConfig();
    offline.googleWebClientId.clear();
    Install(offline);
    Begin();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(network.sent.empty());
    EXPECT_FALSE(Flow()->CanUseOnlineFeatures());
    EXPECT_FALSE(Flow()->CanUsePayments());
}

TEST_F(BootstrapFlowTest, ATermsRefusalWithdrawsTheStoredConsentAndShowsTheBoxUnticked) {
    AcceptStoredConsent();
    // With consent stored the silent sign-in runs first, and its server call receives this
    // refusal. The flow then drops the consent and shows the screen with the bundle it has already
    // fetched. Only one refusal is queued, so the later press needs another one.
    network.Queue(AuthPath, TermsRefused());
    engine::log::LogCapture log;
    Begin();
    ASSERT_TRUE(StepUntil([&] { return screen.visible; }));
    EXPECT_FALSE(ConsentStored());
    EXPECT_FALSE(screen.ticked);
    ASSERT_TRUE(screen.bundle.has_value());
    EXPECT_EQ(screen.bundle->policy_set_id, PolicySet);
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "server requires legal consent"));
    EXPECT_EQ(login.silentCalls, 1);

    // A refusal while the screen is up asks for consent on its status line.
    screen.Tick();
    network.Queue(AuthPath, TermsRefused());
    ASSERT_TRUE(screen.Press());
    // The screen is busy from the press until the server has answered, so the end of busy marks
    // the moment when the refusal has been handled.
    ASSERT_TRUE(StepUntil([&] { return !screen.busy; }));
    EXPECT_EQ(screen.status, Text("google_login_status_prompt"));
    EXPECT_FALSE(screen.ticked);
    EXPECT_EQ(completions, 0);
}

// Declared ahead because the two types need each other: a case takes the fixture by reference, and
// the fixture is parameterised on the case.
class BlockingErrorTest;

// The arrange function runs on the live fixture just before Begin. The message is kept as a key
// and looked up in the test body, because the cases are built before any fixture has been set up.
struct BlockingCase {
    const char* name;
    std::function<void(BlockingErrorTest&)> arrange;
    const char* expectedKey;
};

// The case lambdas are not members of the fixture and cannot reach its protected fields, so the
// fields they need are exposed here by reference.
class BlockingErrorTest : public BootstrapFlowTest, public ::testing::WithParamInterface<BlockingCase> {
  public:
    // Tests reach the fixture's members through these.
    RoutedNetworkClient& Network() { return network; }
    ScriptedLogin& Login() { return login; }
    FakeSignInScreen& Screen() { return screen; }
    bool& ScreenAvailable() { return screenAvailable; }
};

TEST_P(BlockingErrorTest, TheStartUpStopsWithTheBlockingErrorAndItsText) {
    GetParam().arrange(*this);
    Begin();
    // Signs in whenever the screen is idle, so one body serves failures that strike before the
    // screen and those that strike after a press. The busy check avoids pressing again during a
    // running attempt. The limit must leave room for the case in which the flow waits out an
    // unanswered legal call.
    for (int i = 0; i < 1200 && ErrorShown() == "<no error>"; ++i) {
        if (screen.visible && !screen.busy) {
            screen.Tick();
            screen.Press();
        }
        sw.frame();
    }
    EXPECT_EQ(ErrorShown(), Text(GetParam().expectedKey));
    EXPECT_EQ(completions, 0);
    // The start-up must count as not started once it has stopped with an error, since Retry begins
    // it again. A flag left set here would describe a routine that no longer runs.
    EXPECT_FALSE(Flow()->IsBootstrapStarted());
    EXPECT_FALSE(Flow()->SignIn().IsAuthFlowRunning());
    EXPECT_FALSE(screen.visible);
}

// The last argument turns each case's name into the test's name, so the names must be unique and
// consist of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Failures, BlockingErrorTest,
    ::testing::Values(
        BlockingCase{"ServerDown",
                     [](BlockingErrorTest& fixture) {
                         fixture.Network().defaults.clear();  // every call 503
                     },
                     "google_login_legal_failed"},
        BlockingCase{"LegalBundleNeverAnswers",
                     [](BlockingErrorTest& fixture) { fixture.Network().Queue(LegalPath, std::nullopt); },
                     "google_login_legal_failed"},
        BlockingCase{"NoCredentialOnTheDevice",
                     [](BlockingErrorTest& fixture) {
                         // No consent is stored, so silent sign-in is skipped and the press on the
                         // screen consumes this answer. A missing credential is unrecoverable and
                         // ends in the blocking error, whereas a cancelled sign-in would leave the
                         // screen up.
                         fixture.Login().interactive.push_back(ScriptedLogin::NoCredential());
                     },
                     "google_login_status_failed"},
        BlockingCase{"NoSignInScreen", [](BlockingErrorTest& fixture) { fixture.ScreenAvailable() = false; },
                     "loading_error_message"}),
    [](const ::testing::TestParamInfo<BlockingCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(BootstrapFlowTest, RetryStartsOverFromZeroAndNotifiesTheFirstCallers) {
    // Only the first legal request fails. The retry finds nothing queued and gets the default
    // bundle, which gives the two requests counted at the end.
    network.Queue(LegalPath, RoutedNetworkClient::Reply(500, ""));
    AcceptStoredConsent();
    Begin();
    ASSERT_TRUE(StepUntil([&] { return ErrorShown() != "<no error>"; }));
    LoadingView* view = LoadingView::Instance();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Status(), Text("loading_default_status"));
    ASSERT_TRUE(view->retryButton);
    ASSERT_TRUE(view->quitButton);

    // The click handler restarts the start-up at once, so its effects are checked without stepping
    // a frame. No callback is registered again: the completion counted below comes from the one
    // Begin passed before the failure.
    view->retryButton->onClick();
    EXPECT_FALSE(view->ErrorShowing());
    EXPECT_TRUE(Flow()->IsBootstrapStarted());
    EXPECT_EQ(view->DisplayedProgress(), 0.0f) << "the bar starts over";
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(network.Count(LegalPath), 2);
}

// A hung server at start: the card offers Retry as soon as the first answer is overdue, keeps
// moving meanwhile, and the call itself keeps its time-out.
TEST_F(BootstrapFlowTest, AnOverdueFirstAnswerOffersRetryOnTheMovingCardAndRetryStartsOver) {
    AcceptStoredConsent();
    network.Queue(LegalPath, std::nullopt);  // the first call never answers
    Begin();
    const double overdue = FlowContext::ServerAnswerOverdueSeconds;
    // The three waits add up around the limit: 0.5 s before it there is no offer, 0.6 s later,
    // which is 0.1 s past it, the offer is up, and 0.4 s after that the card is checked for
    // movement.
    sw.seconds(overdue - 0.5);
    LoadingView* view = LoadingView::Instance();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->OverdueShowing()) << "not yet overdue";
    sw.seconds(0.6);
    ASSERT_TRUE(view->OverdueShowing());
    EXPECT_FALSE(view->ErrorShowing()) << "the card is not blocked";
    ASSERT_TRUE(view->overdueText && view->overdueRetryButton);
    EXPECT_EQ(view->overdueText->text, Text("loading_overdue_message"));
    EXPECT_FALSE(view->tipText->object().activeSelf()) << "the line takes the tip's place";
    EXPECT_EQ(view->Status(), Text("loading_status_fetching_legal"));
    const int dots = view->DotCount();
    const float shown = view->DisplayedProgress();
    sw.seconds(0.4);
    EXPECT_NE(view->DotCount(), dots) << "the card keeps moving";
    EXPECT_GE(view->DisplayedProgress(), shown);
    // The call was sent with the configured time-out, which the offer leaves as it is.
    ASSERT_NE(network.Last(LegalPath), nullptr);
    EXPECT_EQ(network.Last(LegalPath)->TimeoutSeconds, OnlineConfig().timeoutSeconds);
    EXPECT_EQ(network.Count(LegalPath), 1);

    // The first request is still unanswered at this point. Retry gives that attempt up instead of
    // waiting for it, so the second request must go out within one frame.
    view->overdueRetryButton->onClick();
    EXPECT_FALSE(view->OverdueShowing());
    sw.frame();
    EXPECT_EQ(network.Count(LegalPath), 2) << "the start-up starts over at once";
    // One frame has passed since the click, so the bar may have begun to move again. The check
    // therefore asks for a value near zero rather than exactly zero.
    EXPECT_LT(view->DisplayedProgress(), 0.1f) << "the bar starts over";
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view->ErrorShowing());
    EXPECT_EQ(login.silentCalls, 1) << "the given-up attempt signed in nobody";
}

TEST_F(BootstrapFlowTest, ALateAnswerThatComesTakesTheRetryAwayAndTheStartUpGoesOn) {
    AcceptStoredConsent();
    // The answer comes 3 s after the overdue limit and the first look is 1 s after it, so the
    // offer is seen with 2 s still to go. The delay must stay below the flow's full wait, or the
    // call would end in the blocking error instead.
    network.lateSeconds[LegalPath] = FlowContext::ServerAnswerOverdueSeconds + 3.0;
    Begin();
    sw.seconds(FlowContext::ServerAnswerOverdueSeconds + 1.0);
    ASSERT_NE(LoadingView::Instance(), nullptr);
    EXPECT_TRUE(LoadingView::Instance()->OverdueShowing());
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_EQ(network.Count(LegalPath), 1);
    ASSERT_NE(LoadingView::Instance(), nullptr);
    EXPECT_FALSE(LoadingView::Instance()->OverdueShowing());
    EXPECT_TRUE(LoadingView::Instance()->tipText->object().activeSelf());
}

TEST_F(BootstrapFlowTest, WithoutARetryTheHungCallStillEndsInTheBlockingErrorAfterItsFullWait) {
    AcceptStoredConsent();
    network.Queue(LegalPath, std::nullopt);
    Begin();
    // The transport never answers, so it is the flow's own wait that ends the call: the configured
    // 5 s plus the margin. The checks fall half a second before and half a second after that
    // moment.
    const double wait = OnlineConfig().timeoutSeconds + FlowContext::ServerWaitMarginSeconds;
    sw.seconds(wait - 0.5);
    EXPECT_EQ(ErrorShown(), "<no error>");
    EXPECT_TRUE(LoadingView::Instance()->OverdueShowing());
    sw.seconds(1.0);
    EXPECT_EQ(ErrorShown(), Text("google_login_legal_failed"));
    EXPECT_FALSE(LoadingView::Instance()->OverdueShowing()) << "one Retry at a time";
}

TEST_F(BootstrapFlowTest, ACancelledSignInLeavesTheScreenUpForAnotherTry) {
    login.interactive.push_back(ScriptedLogin::Cancelled());
    Begin();
    ASSERT_TRUE(StepUntil([&] { return screen.visible; }));
    screen.Tick();
    ASSERT_TRUE(screen.Press());
    // The scripted answer is handled inside Press, so the status is already set. The frames that
    // follow show that the cancellation does not turn into a blocking error later.
    EXPECT_EQ(screen.status, Text("google_login_status_canceled"));
    EXPECT_FALSE(screen.busy);
    sw.frames(3);
    EXPECT_TRUE(screen.visible);
    EXPECT_EQ(ErrorShown(), "<no error>");
    EXPECT_FALSE(Flow()->IsInteractiveAuthFatal());

    // The box stays ticked after a cancellation, so no second Tick is needed. The scripted answer
    // is used up, and this attempt succeeds with the default one.
    ASSERT_TRUE(screen.Press());
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_EQ(login.interactiveCalls, 2);
}

TEST_F(BootstrapFlowTest, AnAccountChooserThatNeverAnswersEndsAsARecoverableFailure) {
    login.interactive.push_back(std::nullopt);
    Begin();
    ASSERT_TRUE(StepUntil([&] { return screen.visible; }));
    screen.Tick();
    ASSERT_TRUE(screen.Press());
    // The two steps land one second before and one second after the end of the wait. Although
    // IsUnrecoverableSignInFailure counts a missing result as unrecoverable, running out of time
    // here only frees the screen for another press.
    sw.seconds(SignInFlow::SignInWaitSeconds - 1.0);
    EXPECT_TRUE(screen.busy);
    sw.seconds(2.0);
    EXPECT_FALSE(screen.busy);
    EXPECT_EQ(screen.status, Text("google_login_status_failed"));
    EXPECT_TRUE(screen.visible);
    EXPECT_EQ(ErrorShown(), "<no error>");
}

TEST_F(BootstrapFlowTest, SignInIsLoggedWithoutItsCredentials) {
    AcceptStoredConsent();
    // Capturing starts before Begin, so the search below covers the log lines of the whole
    // start-up. Sign-ins stay traceable through a fingerprint and a length, while the ID token,
    // the session token and the nonce must not appear in any line.
    engine::log::LogCapture log;
    Begin();
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    const std::string idToken = ScriptedLogin::SignedIn().IdToken;
    EXPECT_TRUE(log.contains("tokenPrefix=sha256:"));
    EXPECT_TRUE(log.contains("tokenLength=" + std::to_string(idToken.size())));
    EXPECT_TRUE(log.contains("displayName=Player One acceptedTerms=True"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(idToken), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(SessionToken), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("nonce-5f1c2a"), std::string::npos) << line.text;
    }
}

TEST(SignInFailureTest, UnrecoverableFailuresAreTheMissingResultTheMissingCredentialAndOtherErrors) {
    PlatformSignInResult cancelled = ScriptedLogin::Cancelled();
    PlatformSignInResult noCredential = ScriptedLogin::NoCredential();
    // This result and silentFailure differ only in the message. A failure that carries an error
    // text is unrecoverable, while one that reports nothing at all leaves the player free to try
    // again.
    PlatformSignInResult withMessage;
    withMessage.ErrorMessage = "Developer console is not set up.";
    PlatformSignInResult silentFailure;
    struct Case {
        const PlatformSignInResult* result;
        bool unrecoverable;
    } cases[] = {{nullptr, true},
                 {&noCredential, true},
                 {&cancelled, false},
                 {&withMessage, true},
                 {&silentFailure, false}};
    for (const Case& c : cases)
        EXPECT_EQ(SignInFlow::IsUnrecoverableSignInFailure(c.result), c.unrecoverable)
            << (c.result ? c.result->ErrorMessage : std::string("<none>"));
}

// --- Redeem

TEST_F(BootstrapFlowTest, RedeemAnswersWithTheTextOfEachEarlyFailure) {
    std::optional<ServiceResult<RedeemResponseData>> empty;
    // The empty code is rejected before any sign-in or request, so the callback has already run
    // when the call returns.
    Flow()->Redeeming().RedeemDetailed("", [&](const ServiceResult<RedeemResponseData>& r) { empty = r; });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ErrorMessage, "Redeem code cannot be empty.");

    // The old flow is removed before the offline settings are installed, so that the next Flow
    // call builds its flow with them. Such a flow cannot sign in, and the redeem fails within the
    // call.
    Recreate();
    GoogleSdkLocalConfig offline = OnlineConfig();
    offline.googleWebClientId.clear();
    Install(offline);
    std::optional<std::pair<bool, std::string>> simple;
    Flow()->Redeeming().Redeem("WELCOME", [&](bool ok, const std::string& message) {
        simple = {ok, message};
    });
    ASSERT_TRUE(simple);
    EXPECT_EQ(*simple, std::make_pair(false, std::string("Login is required before redeeming.")));
}

TEST_F(BootstrapFlowTest, ASessionIsRenewedBeforeARedeemOnlyWithinTheRefreshWindow) {
    // The cases sit on the edge of the window: 3600 s left still renews, 3601 s does not, and 0 s
    // is an expired session that has to renew. The redeem succeeds each time and is sent exactly
    // once.
    struct Case {
        std::int64_t remaining;
        int silentSignIns;
    } cases[] = {{3600, 1}, {3601, 0}, {0, 1}};
    // Renewal goes through silent sign-in, which needs stored consent. Consent survives Recreate,
    // so storing it once serves all cases.
    AcceptStoredConsent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        Recreate();
        StoreSession(Now + c.remaining);
        const int before = login.silentCalls;
        const int redeemsBefore = network.Count(RedeemPath);
        std::optional<ServiceResult<RedeemResponseData>> result;
        Flow()->Redeeming().RedeemDetailed("WELCOME",
                                           [&](const ServiceResult<RedeemResponseData>& r) { result = r; });
        ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(result->Success);
        EXPECT_EQ(login.silentCalls - before, c.silentSignIns);
        EXPECT_EQ(network.Count(RedeemPath) - redeemsBefore, 1);
    }
}

TEST_F(BootstrapFlowTest, ARedeemAnswered401RenewsOnceWithAFreshSignInAndResendsOnce) {
    struct Case {
        const char* name;
        std::vector<NetworkResponse> answers;
        bool success;
        std::int64_t status;
        int redeems;
    };
    // In the first case the 401 leads to a silent sign-in and a second request that succeeds. In
    // the second case the resend gets 401 again and that status is handed to the caller, with no
    // third attempt. Each case uses up both of its queued answers, so none is left over for the
    // next.
    const Case cases[] = {
        {"renewed", {Unauthorised(), Redeemed()}, true, 200, 2},
        {"second401", {Unauthorised(), Unauthorised()}, false, 401, 2},
    };
    AcceptStoredConsent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recreate();
        // A day of validity keeps the renewal before expiry out of play, so the one silent sign-in
        // counted below can only come from the 401.
        StoreSession(Now + 86'400);
        for (const NetworkResponse& r : c.answers)
            network.Queue(RedeemPath, r);
        const int silentBefore = login.silentCalls;
        const int redeemsBefore = network.Count(RedeemPath);
        std::optional<ServiceResult<RedeemResponseData>> result;
        Flow()->Redeeming().RedeemDetailed("WELCOME",
                                           [&](const ServiceResult<RedeemResponseData>& r) { result = r; });
        ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->Success, c.success);
        EXPECT_EQ(result->StatusCode, c.status);
        EXPECT_EQ(network.Count(RedeemPath) - redeemsBefore, c.redeems);
        EXPECT_EQ(login.silentCalls - silentBefore, 1) << "the renewal asks for a fresh sign-in";
    }
}

TEST_F(BootstrapFlowTest, ASimpleRedeemGrantsTheRewardOrReportsAnInvalidOne) {
    AcceptStoredConsent();
    StoreSession(Now + 86'400);
    std::optional<std::pair<bool, std::string>> result;
    Flow()->Redeeming().Redeem("WELCOME", [&](bool ok, const std::string& message) {
        result = {ok, message};
    });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::make_pair(true, std::string()));
    ASSERT_EQ(rewards->granted.size(), 1u);
    // The default reply grants 50 coins, which the adapter receives under id 1.
    EXPECT_EQ(rewards->granted[0].Amount(1), 50);

    // The server accepts this code but the reward is empty, so the failure is found on the client
    // while granting. The next reply fails on the server instead, and its message reaches the
    // caller unchanged. Neither may add to the single reward granted above.
    network.Queue(RedeemPath, Redeemed("{}"));
    result.reset();
    Flow()->Redeeming().Redeem("WELCOME", [&](bool ok, const std::string& message) {
        result = {ok, message};
    });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::make_pair(false, std::string("Redeem reward payload is invalid.")));

    network.Queue(RedeemPath,
                  RoutedNetworkClient::Reply(200, R"({"code":3001,"message":"Code expired.","data":null})"));
    result.reset();
    Flow()->Redeeming().Redeem("WELCOME", [&](bool ok, const std::string& message) {
        result = {ok, message};
    });
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::make_pair(false, std::string("Code expired.")));
    EXPECT_EQ(rewards->granted.size(), 1u);
}

// --- Sign-out and account switch

TEST_F(BootstrapFlowTest, SignOutAndSwitchResetTheRuntimeStateAndRestartThroughTheLoadingScene) {
    int loadingScenes = 0;
    sw->scenes().registerScene("Loading", [&](engine::World&) { ++loadingScenes; });
    using Operation = void (GoogleSdkBootstrapFlow::*)(GoogleSdkBootstrapFlow::ResultCallback);
    const std::pair<const char*, Operation> operations[] = {
        {"SignOut", &GoogleSdkBootstrapFlow::SignOut},
        {"SwitchAccount", &GoogleSdkBootstrapFlow::SwitchAccount}};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        AcceptStoredConsent();
        Begin();
        ASSERT_TRUE(StepUntil([&] { return Flow()->IsBootstrapCompleted(); }));
        ASSERT_TRUE(Flow()->CanUseOnlineFeatures());
        const int scenesBefore = loadingScenes;
        // Cleared on each pass, so the second operation cannot pass on the scene name recorded by
        // the first.
        loadingTarget.clear();

        std::optional<std::pair<bool, std::string>> result;
        (Flow()->*operation)([&](bool ok, const std::string& message) { result = {ok, message}; });
        // The callback and the scene change need not arrive in the same frame, so both are
        // awaited, within ten frames.
        ASSERT_TRUE(StepUntil([&] { return result.has_value() && loadingScenes > scenesBefore; }, 10));
        EXPECT_EQ(*result, std::make_pair(true, std::string()));
        EXPECT_FALSE(Flow()->IsBootstrapCompleted());
        EXPECT_FALSE(Flow()->IsBootstrapStarted());
        EXPECT_FALSE(Flow()->CanUseOnlineFeatures());
        EXPECT_EQ(sw->services().get<engine::CredentialStore>().get(JwtSession::TokenKey).value_or(""), "");
        EXPECT_TRUE(ConsentStored()) << "consent outlives the session";
        EXPECT_EQ(loadingTarget, "Home");
        EXPECT_EQ(LoadingView::Instance(), nullptr);
        EXPECT_EQ(GoogleSdkBootstrapFlow::Instance(), Flow()) << "the flow survives the restart";
    }
    EXPECT_EQ(login.signOutCalls, 2);
}

TEST_F(BootstrapFlowTest, AnAccountResetIsRefusedDuringSignInAndReportsTheProvidersFailure) {
    Begin();
    ASSERT_TRUE(StepUntil([&] { return screen.visible; }));
    std::optional<std::pair<bool, std::string>> result;
    auto record = [&](bool ok, const std::string& message) { result = {ok, message}; };
    // The visible screen means that a sign-in is in progress. The reset is refused inside the call
    // and never reaches the provider, as the count of zero sign-out calls shows.
    Flow()->SignOut(record);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::make_pair(false, std::string("Authentication is busy. Please try again.")));
    EXPECT_EQ(login.signOutCalls, 0);

    screen.Tick();
    ASSERT_TRUE(screen.Press());
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));

    login.signOut.push_back(PlatformSignOutResult{false, "Credential manager is busy."});
    result.reset();
    Flow()->SignOut(record);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::make_pair(false, std::string("Credential manager is busy.")));

    login.signOut.push_back(std::nullopt);  // never answers
    result.reset();
    Flow()->SwitchAccount(record);
    // An unanswered sign-out ends after its own wait. There is no provider message to pass on, so
    // the caller gets the general text, unlike the failure above, whose message is handed through.
    sw.seconds(SignInFlow::SignOutWaitSeconds + 1.0);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::make_pair(false, std::string("Sign out failed.")));
    EXPECT_TRUE(Flow()->IsBootstrapCompleted()) << "a failed reset leaves the session alone";
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
}

// --- The runtime facade

TEST_F(BootstrapFlowTest, TheRuntimeAnswersForAnAbsentOrDestroyedFlowAsIfThereWereNone) {
    RechargeProductDefinition product;
    product.ProductId = "coins_small";
    // Run twice, before any flow exists and right after one is destroyed. Without a flow SignOut
    // and Redeem drop their callbacks uncalled, so a caller must not wait for an answer unless a
    // flow is present. A price query gives back the fallback it was handed.
    auto expectAbsent = [&] {
        EXPECT_EQ(GoogleSdkRuntime::BootstrapFlow(), nullptr);
        EXPECT_FALSE(GoogleSdkRuntime::CanUseOnlineFeatures());
        EXPECT_FALSE(GoogleSdkRuntime::CanUsePayments());
        EXPECT_FALSE(GoogleSdkRuntime::IsBootstrapCompleted());
        EXPECT_EQ(GoogleSdkRuntime::GetLocalizedPrice(&product, "$0.99"), "$0.99");
        bool called = false;
        GoogleSdkRuntime::SignOut([&](bool, const std::string&) { called = true; });
        GoogleSdkRuntime::Redeem("X", [&](bool, const std::string&) { called = true; });
        EXPECT_FALSE(called);
    };
    expectAbsent();

    GoogleSdkLocalConfig offline = OnlineConfig();
    offline.googleWebClientId.clear();
    Install(offline);
    Begin();
    ASSERT_EQ(GoogleSdkRuntime::BootstrapFlow(), Flow());
    EXPECT_TRUE(GoogleSdkRuntime::IsBootstrapCompleted());
    EXPECT_EQ(GoogleSdkRuntime::GetLocalizedPrice(nullptr, "$1.99"), "$1.99");
    EXPECT_EQ(GoogleSdkRuntime::GetLocalizedPrice(&product, "$0.99"), "$0.99") << "no billing: the fallback";

    // Another flow's unregistration leaves this one registered.
    GoogleSdkRuntime::Unregister(nullptr);
    EXPECT_EQ(GoogleSdkRuntime::BootstrapFlow(), Flow());

    // Destroyed counts as absent even before the object is released.
    sw->destroy(&Flow()->object());
    expectAbsent();
}

TEST_F(BootstrapFlowTest, TheLegacyEditorPurchaseIsOnlyForDevelopmentRunsWithoutAPaidPath) {
    // The switch is a precondition for the legacy purchase, so with it off the answer is no even
    // without a flow. With it on, the legacy path is offered only while a session or billing is
    // lacking.
    EXPECT_FALSE(GoogleSdkRuntime::UseLegacyEditorPurchase());
    DevelopmentSwitch::setEnabled(true);
    EXPECT_TRUE(GoogleSdkRuntime::UseLegacyEditorPurchase()) << "no flow";
    AcceptStoredConsent();
    Begin();
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_FALSE(GoogleSdkRuntime::UseLegacyEditorPurchase()) << "a session and billing";
    // Drops the session but leaves the completed flow and its billing in place, which isolates the
    // session as the deciding condition.
    Flow()->Session()->Clear();
    EXPECT_TRUE(GoogleSdkRuntime::UseLegacyEditorPurchase()) << "billing but no session";
    DevelopmentSwitch::setEnabled(false);
    EXPECT_FALSE(GoogleSdkRuntime::UseLegacyEditorPurchase());
}

TEST_F(BootstrapFlowTest, ASecondFlowDestroysItsOwnObjectAndTheFirstStays) {
    GoogleSdkBootstrapFlow* first = Flow();
    engine::Object* second = sw->createObject(GoogleSdkBootstrapFlow::HostName);
    // The newcomer finds a flow already registered and gives up its own object. The frame below
    // lets that destruction take effect before the root objects are counted.
    second->addComponent<GoogleSdkBootstrapFlow>();
    sw.frame();
    EXPECT_EQ(GoogleSdkBootstrapFlow::Instance(), first);
    EXPECT_EQ(GoogleSdkRuntime::BootstrapFlow(), first);
    EXPECT_TRUE(first->object().persistent());
    int flows = 0;
    for (engine::Object* root : sw->roots())
        flows += root->name() == GoogleSdkBootstrapFlow::HostName ? 1 : 0;
    EXPECT_EQ(flows, 1);
}

// --- Cloud-save triggers

class NothingToMergeAdapter final : public ICloudSaveAdapter {
  public:
    GameCloudSaveData BuildSnapshot() override { return {}; }
    std::optional<GameCloudSaveData> Merge(const std::optional<GameCloudSaveData>& local,
                                           const std::optional<GameCloudSaveData>& remote) override {
        // Local data wins when present. What is merged or written does not matter here, since the
        // test that uses this adapter only counts uploads.
        return local ? local : remote;
    }
    void ApplySnapshot(const std::optional<GameCloudSaveData>&) override {}
    std::string Serialize(const std::optional<GameCloudSaveData>&) override { return "{}"; }
    std::optional<GameCloudSaveData> Deserialize(std::string_view) override { return std::nullopt; }
};

TEST_F(BootstrapFlowTest, PauseAndQuitSaveAtOnceUnlessNotificationsAreHeldBack) {
    constexpr const char* SavePath = "/api/v1/gamedata/save";
    network.defaults["/api/v1/gamedata/load"] = Ok("null");
    network.defaults[SavePath] = Ok("{}");
    // Starts from the imports already in place, so adding the cloud-save adapter keeps the
    // fixture's reward adapter, sign-in screen and scene target.
    OnlineImports adapters = testing::Imports(sw.world());
    adapters.cloudSaveAdapter = [] { return std::make_shared<NothingToMergeAdapter>(); };
    testing::SetAdapters(sw.world(), std::move(adapters));
    AcceptStoredConsent();
    Begin();
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    // Lets any upload belonging to the start-up go out before the baseline is taken, so the steps
    // are charged only with their own uploads.
    sw.frames(3);
    const int before = network.Count(SavePath);

    struct Step {
        const char* what;
        std::function<void()> act;
        int uploads;
    };
    const Step steps[] = {
        {"pause", [&] { sw->applicationPause(true); }, 1},
        {"resume", [&] { sw->applicationPause(false); }, 0},
        {"quit", [&] { sw->applicationQuit(); }, 1},
        {"held back twice",
         [&] {
             // Two holds and one release leave the depth at 1, so the save that follows is held
             // back. The next step releases the second hold, the depth reaches 0 and the same save
             // uploads once.
             GoogleSdkRuntime::SuppressCloudSaveNotifications(true);
             GoogleSdkRuntime::SuppressCloudSaveNotifications(true);
             GoogleSdkRuntime::SuppressCloudSaveNotifications(false);
             GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
         },
         0},
        {"released",
         [&] {
             GoogleSdkRuntime::SuppressCloudSaveNotifications(false);
             GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
         },
         1},
    };
    // Runs on from step to step, so an upload that arrives late or twice shows up as a mismatch in
    // the step where it is counted.
    int expected = before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        sw.frames(5);
        expected += step.uploads;
        EXPECT_EQ(network.Count(SavePath), expected);
    }
}

TEST(CloudSaveSuppressionTest, TheCounterNestsAndNeverGoesBelowZero) {
    struct Step {
        bool suppress;
        // The depth expected after the call. The second release at 0 must not be remembered: if
        // the counter went to -1, the next hold would bring it to 0 instead of 1 and suppress
        // nothing. The sequence ends at 0 because the counter is static and outlives the test.
        std::int32_t depth;
    } steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, 0}, {true, 1}, {false, 0}};
    for (const Step& s : steps) {
        GoogleSdkRuntime::SuppressCloudSaveNotifications(s.suppress);
        EXPECT_EQ(GoogleSdkRuntime::SuppressDirtyDepth(), s.depth);
    }
}

TEST(TokenPrefixTest, TokensAreLoggedByFingerprintWithNoneOfTheirCharacters) {
    // SHA-256 of "abc" begins ba7816bf8f01.
    const std::pair<std::string, std::string> cases[] = {
        {"", "<empty>"},
        {"abc", "sha256:ba7816bf8f01"},
    };
    for (const auto& [token, shown] : cases) {
        EXPECT_EQ(PurchaseFlow::GetTokenPrefix(token), shown);
        // Purchases and order recovery must give the same fingerprint for a token, or their log
        // lines about one purchase could not be matched.
        EXPECT_EQ(OrderRecoveryService::GetTokenPrefix(token), shown);
    }
    const std::string token = "purchase-token-0123456789abcdefghij";
    const std::string shown = PurchaseFlow::GetTokenPrefix(token);
    // Slides a window of four characters over the 35-character token, 32 positions in all, and
    // requires that none occurs in the fingerprint. A different token could share four hexadecimal
    // characters with its hash by chance, so keep that in mind when changing it.
    for (std::size_t at = 0; at + 4 <= token.size(); ++at)
        EXPECT_EQ(shown.find(token.substr(at, 4)), std::string::npos) << token.substr(at, 4);
    // Skipping the 7 characters of "sha256:" leaves the first 12 characters of the full hash,
    // which ties the logged form to HashToken.
    EXPECT_EQ(shown.substr(7), OrderRecoveryService::HashToken(token).substr(0, 12));
}

}  // namespace
}  // namespace online
