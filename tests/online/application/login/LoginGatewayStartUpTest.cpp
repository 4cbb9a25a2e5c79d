// The sign-in screen inside the real start-up flow, on a stepped clock: scripted sign-in, a fake
// transport, and the player's presses through the scripted pointer. The first start walks the whole
// screen (the terms pop-up, a refused unticked press, the tick, the sign-in); a server that refuses
// the terms brings the screen back with the box unticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginGateway.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/OnlineViewLayer.h"
#include "support/SecretsUsed.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using testing::RoutedNetworkClient;
using testing::ScriptedLogin;

// The fixed Unix time of these tests. The session's expires_at is built from it as Now + 86,400
// seconds, so the token lies one day in the future whatever the real date is.
constexpr std::int64_t Now = 1'760'000'000;
constexpr const char* LegalPath = "/api/v1/legal/login-bundle";
constexpr const char* AuthPath = "/api/v1/auth/google";
// Both the fake server's bundle and the bundles used to read or write the stored consent carry
// this id. Consent is kept per policy set, so they must agree.
constexpr const char* PolicySet = "policy-set-gateway";
constexpr const char* SessionToken = "session-token-9d2e7f10c4ab36e8";

std::string Text(const char* key) {
    return ConfigCtrl::GetStringByKey(key);
}

// Wraps `data` in the server's reply envelope. The string is pasted in unquoted, so it must
// already be valid JSON.
NetworkResponse Ok(const std::string& data) {
    return RoutedNetworkClient::Reply(200, R"({"code":0,"message":"ok","data":)" + data + "}");
}

// Runs the real flow and the real screen over fakes that the fixture owns. SetUp installs the
// fakes, Begin starts the flow, and StepUntil moves the clock until a condition holds. The
// callbacks capture the fixture, so the flow must not outlive it.
class LoginGatewayStartUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setUnixTimeOverride(Now);
        engine::testing::recordSecretUsed(SessionToken);
        engine::testing::recordSecretUsed(ScriptedLogin::SignedIn().IdToken);
        // A default reply answers requests to its path when none is queued for it. The refusal
        // test relies on this: its queued reply serves the first sign-in and the default below
        // serves the second.
        network.defaults[LegalPath] =
            Ok(std::string(R"({"policy_set_id":")") + PolicySet +
               R"(","require_checkbox":true,"documents":[)"
               R"({"document_type":"terms_of_service","title":"Terms","version":"4","raw_text":"Be kind."},)"
               R"({"document_type":"privacy_policy","title":"Privacy","raw_text":"We keep little."}]})");
        network.defaults[AuthPath] = Ok(std::string(R"({"token":")") + SessionToken +
                                        R"(","user_id":"u-1","display_name":"Player One","expires_at":)" +
                                        std::to_string(Now + 86'400) + "}");

        OnlineImports overrides;
        GoogleSdkLocalConfig config;
        config.gameServerBaseUrl = "http://127.0.0.1:18480";
        config.appId = "quillory-gateway-test";
        config.appSecret = "consent-walk-secret-2b7e41c9";
        config.googleWebClientId = "gateway-web-client";
        config.timeoutSeconds = 5;
        engine::testing::recordSecretUsed(config.appSecret);
        overrides.config = config;
        // The flow owns the wrapper it gets from the factory, while the fake behind it stays in
        // the fixture. That lets a test script the sign-in and read its call counts from outside.
        overrides.loginProvider = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<ILoginProvider> {
            return std::make_unique<testing::LoginPassThrough>(login);
        };
        overrides.networkClient = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<INetworkClient> {
            return std::make_unique<testing::NetworkPassThrough>(network);
        };
        testing::SetServices(sw.world(), std::move(overrides));
        OnlineImports adapters;
        adapters.signInScreen = &LoginGateway::SignInScreen;
        testing::SetAdapters(sw.world(), std::move(adapters));
    }
    void TearDown() override {
        // The flow goes first, because its completion callback points into this fixture. The
        // gateway may or may not exist by now, hence the check before closing it.
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            sw->destroy(&flow->object());
        if (LoginGateway::viewObject())
            OnlineViewLayer::CloseView(LoginGateway::viewObject());
        sw.frame();
        LoadingView::CloseView();
        // The time override lies outside the stepped world, so it has to be lifted here or later
        // tests would see it.
        engine::setUnixTimeOverride(std::nullopt);
    }

    void Begin() {
        // The card is opened before the flow begins, so StepUntil can note its statuses from the
        // first frame on.
        LoadingView::OpenView();
        GoogleSdkBootstrapFlow::EnsureInstance()->BeginBootstrap([this] { ++completions; });
    }
    // Frames until `done`, noting every status the loading card shows on the way.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        // The condition is tested before each frame, so nothing is stepped if it already holds.
        // The 600-frame limit turns a flow that hangs into a failed assertion.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            sw.frame();
            if (LoadingView* view = LoadingView::Instance())
                if (statuses.empty() || statuses.back() != view->Status())
                    statuses.push_back(view->Status());
        }
        // Asked once more, so that a condition met during the very last frame still counts.
        return done();
    }
    LoginGateway* Shown() {
        // A gateway that exists but is hidden counts as not shown; both cases give null.
        LoginGateway* gateway = LoginGateway::instance();
        return gateway && gateway->IsVisible() ? gateway : nullptr;
    }
    void Tap(const engine::Object& o) {
        auto& pointer = static_cast<engine::ScriptedPointer&>(sw->services().get<engine::PointerDevice>());
        const auto c = engine::ui::UiRect::frameOf(o).screenCorners();
        // Opposite corners averaged give the centre of the rectangle. Press and release each get a
        // frame of their own, so that the input code sees the button go down and then up.
        pointer.press((c[0] + c[2]) * 0.5f);
        sw.frame();
        pointer.release();
        sw.frame();
    }
    int AuthRequests() const {
        return static_cast<int>(
            std::count_if(network.sent.begin(), network.sent.end(),
                          [](const NetworkRequest& r) { return r.Url.find(AuthPath) != std::string::npos; }));
    }
    int Toasts() {
        // With no toast canvas in the world the count is 0, so callers can compare before and
        // after without caring which toast is the first.
        engine::Object* canvas = sw->find(OnlineToast::CanvasName);
        return canvas ? static_cast<int>(canvas->childCount()) : 0;
    }
    bool ConsentStored() {
        LoginLegalBundleResponseData bundle;
        // The policy set id is enough to look the consent up; the documents can stay unset.
        bundle.policy_set_id = PolicySet;
        return LoginLegalConsentStore::IsAccepted(&bundle);
    }

    // Members are destroyed in reverse order, so the fakes go before the world does. TearDown has
    // destroyed the flow that uses them by then.
    engine::testing::SteppedWorld sw;
    ScriptedLogin login;
    RoutedNetworkClient network;
    std::vector<std::string> statuses;
    int completions = 0;
};

TEST_F(LoginGatewayStartUpTest, AFirstStartWalksTheScreenAndSignsIn) {
    Begin();
    ASSERT_TRUE(StepUntil([&] { return Shown() != nullptr; }));
    EXPECT_EQ(login.silentCalls, 0) << "no consent yet: straight to the screen";
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), Text("loading_status_fetching_legal")),
              statuses.end())
        << "the card reached \"Checking terms\" first";
    LoginGateway* gateway = Shown();
    EXPECT_EQ(LoadingView::Instance(), nullptr) << "the card makes way for the screen";
    EXPECT_FALSE(gateway->AgreementAccepted());
    ASSERT_NE(gateway->TermsDocument(), nullptr);
    EXPECT_EQ(gateway->TermsDocument()->title, "Terms");

    // The player reads the terms and closes them.
    Tap(gateway->termsLink->object());
    ASSERT_TRUE(gateway->IsPopupOpen());
    // The meta line is "v" plus the version "4"; the fake document has no effective date to follow
    // it.
    EXPECT_EQ(gateway->popupMetaText->text, "v4");
    Tap(gateway->tapHintText->object());
    EXPECT_FALSE(gateway->IsPopupOpen());

    // Sign-in without the tick: the row shakes and the message floats; nothing is sent.
    const int toasts = Toasts();
    Tap(gateway->signInButton->object());
    EXPECT_TRUE(gateway->IsShaking());
    EXPECT_EQ(Toasts(), toasts + 1);
    EXPECT_EQ(login.interactiveCalls, 0);
    EXPECT_EQ(AuthRequests(), 0);

    // Ticked, the sign-in goes through the account chooser to the server.
    Tap(gateway->agreementToggle->object());
    EXPECT_TRUE(ConsentStored()) << "recorded when ticked";
    // Holds the account chooser's answer back. Without it the sign-in could finish at once and the
    // busy state checked below would never be seen.
    login.HoldNext();
    Tap(gateway->signInButton->object());
    EXPECT_EQ(login.interactiveCalls, 1);
    EXPECT_TRUE(gateway->IsBusy());
    EXPECT_EQ(gateway->statusText->text, "Opening Google sign-in");
    login.Release(ScriptedLogin::SignedIn());
    // The card was gone while the screen was up, so its return marks that the flow has taken over
    // again.
    ASSERT_TRUE(StepUntil([&] { return LoadingView::Instance() != nullptr; }));
    EXPECT_GE(LoadingView::Instance()->TargetProgress(), 0.6f) << "the card comes back at 60 %";
    EXPECT_FALSE(gateway->IsVisible());
    EXPECT_EQ(gateway->statusText->text, "Sign-in completed.");
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    // One request in total: the unticked press earlier added none.
    EXPECT_EQ(AuthRequests(), 1);
    ASSERT_NE(network.Last(AuthPath), nullptr);
    EXPECT_NE(network.Last(AuthPath)->Body.find(R"("accepted_terms":true)"), std::string::npos);
}

TEST_F(LoginGatewayStartUpTest, TermsRefusedByTheServerShowTheBoxUnticked) {
    // The consent is stored before the start, so the flow tries the silent sign-in first and
    // reaches the server without showing the screen.
    LoginLegalBundleResponseData bundle;
    bundle.policy_set_id = PolicySet;
    LoginLegalConsentStore::SetAccepted(&bundle, true);
    // The refusal arrives with HTTP status 200 and is told by the code and message inside the
    // envelope. It is used up by the first request.
    network.Queue(AuthPath, RoutedNetworkClient::Reply(
                                200, R"({"code":2002,"message":"terms_not_accepted","data":null})"));
    Begin();
    ASSERT_TRUE(StepUntil([&] { return Shown() != nullptr; }));
    LoginGateway* gateway = Shown();
    EXPECT_FALSE(ConsentStored()) << "the stored consent is withdrawn";
    EXPECT_FALSE(gateway->AgreementAccepted());
    EXPECT_EQ(gateway->agreementCheckmark->text, "");
    EXPECT_TRUE(gateway->agreementRow->activeSelf());
    EXPECT_EQ(login.silentCalls, 1);

    // Ticking again and signing in finishes the start-up.
    Tap(gateway->agreementToggle->object());
    Tap(gateway->signInButton->object());
    ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
    EXPECT_TRUE(ConsentStored());
}

}  // namespace
}  // namespace online
