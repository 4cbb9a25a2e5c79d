// End to end: the start-up flow with the real sign-in provider over the desktop stand-ins and the
// development identity provider, the real transport and a throwaway game server on loopback. The
// sign-in screen is the test's own (it presses the button as the player would).
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "java/support/StandInFixture.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/application/flow/SignInFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginGateway.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/server/JwtSession.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/OnlineViewLayer.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

using engine::java::callStatic;

// The development identity provider, the game server and the game's own configuration are given
// this same id, so a change here reaches them together.
constexpr const char* WebClient = "quillory-boot-web-client";
constexpr const char* AppId = "quillory-boot";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "boot-e2e-secret-4c1d9a7b2e60f3";

// Expected messages are looked up by key, so a reworded string does not break the comparisons
// below.
std::string Text(const char* key) {
    return ConfigCtrl::GetStringByKey(key);
}

// Both child processes, the folder they share and the scripted screen live in the fixture. A test
// scripts the device's sign-in answer, calls Begin() and then steps frames until the completion
// counter or the error card shows the outcome.
class BootstrapEndToEndTest : public engine::java::testing::StandInFixture {
  protected:
    // The order matters: the folder comes first, then the development services, whose address the
    // game server needs, then the server, whose port the game's configuration needs.
    void SetUp() override {
        StandInFixture::SetUp();
        // A fatal assertion returns just from the function it stands in, so a failure in the base
        // set-up has to be checked for here before going on.
        if (HasFatalFailure())
            return;
        engine::testing::recordSecretUsed(AppSecret);
        // mkdtemp() writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/quillory-boot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        devUrl = engine::java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        ASSERT_TRUE(callStatic("com.quillory.desktop.DevServices", "setBaseUrl", devUrl).ok());
        // Port 0 lets the system pick a free port, so parallel runs do not collide; StartServer()
        // keeps the number that was chosen.
        ASSERT_TRUE(StartServer("127.0.0.1:0"));

        OnlineImports overrides;
        GoogleSdkLocalConfig config;
        // Valid from here on because StartServer() has just filled in serverUrl. The value is set
        // once, so a server restarted later in a test must come back on the same port.
        config.gameServerBaseUrl = serverUrl;
        config.appId = AppId;
        config.appSecret = AppSecret;
        config.googleWebClientId = WebClient;
        config.timeoutSeconds = 5;
        overrides.config = config;
        testing::SetServices(world.world(), std::move(overrides));
        OnlineImports adapters;
        // The flow gets a pointer to the fixture's own member, so the test can read and press the
        // very screen the flow is using. The fixture keeps ownership.
        adapters.signInScreen = [this](bool) -> IInteractiveSignInScreen* { return &screen; };
        testing::SetAdapters(world.world(), std::move(adapters));
    }
    // The client side goes first, while its world still exists, then the processes, then the
    // folder they were started with; the base fixture is torn down last.
    void TearDown() override {
        if (LoginGateway::viewObject())
            OnlineViewLayer::CloseView(LoginGateway::viewObject());
        // Instance() may be null here, for example when set-up stopped early. Flow() would go
        // through EnsureInstance() instead.
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            world->destroy(&flow->object());
        if (auto* b = GoogleIdSignInBridge::instance())
            b->object().destroy();
        LoadingView::CloseView();
        server.stop();
        devservices.stop();
        // The path is still empty if set-up failed before the folder was made.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        StandInFixture::TearDown();
    }

    // Starts the server or, after server.stop(), starts it again with the same folder, identity
    // provider and app credentials. Passing the previous port as `listen` keeps the address the
    // game was configured with. A port of zero or below counts as failure.
    bool StartServer(const std::string& listen) {
        serverPort = engine::java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret,
                                                            WebClient, listen);
        serverUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        return serverPort > 0;
    }

    // Looked up afresh on each call, because the first test destroys the flow and begins again
    // with another.
    GoogleSdkBootstrapFlow* Flow() { return GoogleSdkBootstrapFlow::EnsureInstance(); }
    // Completions are counted and not just flagged, so a callback that fires twice for one start
    // fails a comparison with 1.
    void Begin() {
        LoadingView::OpenView();
        Flow()->BeginBootstrap([this] { ++completions; });
    }
    // Frames until done, pressing the sign-in button (box ticked) whenever the screen waits for it.
    bool RunSigningIn(const std::function<bool()>& done) {
        // The press comes before the check in each frame. The busy test keeps a running sign-in
        // from being pressed again, and pressScreen lets a test leave the screen unanswered.
        return frameUntil([&] {
            if (pressScreen && screen.visible && !screen.busy) {
                screen.Tick();
                screen.Press();
            }
            return done();
        });
    }
    // The two bracketed results keep "nothing failed" apart from "an error shows but has no
    // label". The waits compare with the first, so a missing label still ends them and then shows
    // up in the message.
    std::string ErrorShown() const {
        LoadingView* view = LoadingView::Instance();
        if (!view || !view->ErrorShowing())
            return "<no error>";
        return view->errorText ? view->errorText->text : std::string("<no text>");
    }
    // False until the screen has been given a bundle of legal documents, since consent is looked
    // up for that bundle.
    bool ConsentStored() const {
        return screen.bundle && LoginLegalConsentStore::IsAccepted(&*screen.bundle);
    }

    std::filesystem::path folder;
    engine::java::testing::ChildProcess devservices;
    engine::java::testing::ChildProcess server;
    std::string devUrl, serverUrl;
    int serverPort = 0;
    testing::FakeSignInScreen screen;
    bool pressScreen = true;
    int completions = 0;
};

TEST_F(BootstrapEndToEndTest, AFirstStartSignsInThroughTheScreenAndALaterStartSilently) {
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    Begin();
    // Waiting for an error as well ends a failed start at once, and the next assertion can then
    // print what the player would have seen.
    ASSERT_TRUE(RunSigningIn([&] { return completions > 0 || ErrorShown() != "<no error>"; }));
    ASSERT_EQ(completions, 1) << ErrorShown();
    EXPECT_EQ(screen.shows, 1);
    EXPECT_TRUE(ConsentStored());
    ASSERT_TRUE(Flow()->CanUseOnlineFeatures());
    EXPECT_EQ(Flow()->Session()->DisplayName, "Alice Dev");
    engine::testing::recordSecretUsed(Flow()->Session()->Token);
    // Copied out, because the flow that holds the session is destroyed below.
    const std::string firstToken = Flow()->Session()->Token;

    // The next start, as after a restart: stored consent, a silent sign-in and a new session.
    world->destroy(&Flow()->object());
    world.frame();
    // With nobody pressing, a screen that came up again could not complete the start, so success
    // has to come from the silent path.
    pressScreen = false;
    // Cleared so that the count of 1 below belongs to the second start. screen.shows is left
    // alone, so it stays at 1 if no further screen appears.
    completions = 0;
    Begin();
    ASSERT_TRUE(frameUntil([&] { return completions > 0 || ErrorShown() != "<no error>"; }));
    ASSERT_EQ(completions, 1) << ErrorShown();
    EXPECT_EQ(screen.shows, 1) << "no sign-in screen the second time";
    ASSERT_TRUE(Flow()->CanUseOnlineFeatures());
    engine::testing::recordSecretUsed(Flow()->Session()->Token);
    // A different token shows that the server issued a new session and the old one was not simply
    // picked up again.
    EXPECT_NE(Flow()->Session()->Token, firstToken);
}

TEST_F(BootstrapEndToEndTest, WithTheServerDownRetryReachesHomeOnceItIsUp) {
    // serverPort keeps its value after the stop; the restart below relies on it.
    server.stop();
    Begin();
    ASSERT_TRUE(frameUntil([&] { return ErrorShown() != "<no error>"; }));
    // With the server down the start stops at the legal documents, before a sign-in is needed, so
    // this message is expected and not the sign-in one.
    EXPECT_EQ(ErrorShown(), Text("google_login_legal_failed"));
    LoadingView* view = LoadingView::Instance();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->retryButton && view->quitButton);

    // The game still holds the address from set-up, so the server has to listen on the same port
    // again or the retry would not find it.
    ASSERT_TRUE(StartServer("127.0.0.1:" + std::to_string(serverPort)));
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    view->retryButton->onClick();
    ASSERT_TRUE(RunSigningIn([&] { return completions > 0; }));
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
}

TEST_F(BootstrapEndToEndTest, NoCredentialOnTheDeviceStopsWithTheBlockingErrorAndRetryStartsOver) {
    // The scripted answer makes the device's sign-in fail after the button was pressed and the box
    // ticked.
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "no_credential").ok());
    Begin();
    ASSERT_TRUE(RunSigningIn([&] { return ErrorShown() != "<no error>"; }));
    EXPECT_EQ(ErrorShown(), Text("google_login_status_failed"));
    EXPECT_FALSE(screen.visible);

    // The new answer has to be in place before the retry, which asks the device again.
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    LoadingView::Instance()->retryButton->onClick();
    ASSERT_TRUE(RunSigningIn([&] { return completions > 0; }));
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
    EXPECT_EQ(screen.shows, 1) << "the box was ticked before the failure, so the retry signs in silently";
}

TEST_F(BootstrapEndToEndTest, ARedeemWithARevokedSessionRenewsOnceAndResendsOnce) {
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    Begin();
    ASSERT_TRUE(RunSigningIn([&] { return completions > 0; }));
    engine::testing::recordSecretUsed(Flow()->Session()->Token);

    // A token the server never issued stands for a session it revoked; it looks valid locally.
    Flow()->Session()->Token = "revoked-session-token-0000";
    // Capturing starts after the first sign-in, so the count of sign-ins below covers the renewal
    // alone.
    engine::log::LogCapture log;
    std::optional<ServiceResult<RedeemResponseData>> result;
    Flow()->Redeeming().RedeemDetailed("NO-SUCH-CODE",
                                       [&](const ServiceResult<RedeemResponseData>& r) { result = r; });
    ASSERT_TRUE(frameUntil([&] { return result.has_value(); }));
    // The code does not exist, so the redeem is not expected to succeed. Any status but 401 shows
    // that the resent request got past the session check.
    EXPECT_NE(result->StatusCode, 401) << result->RawBody;
    int redeems = 0, signIns = 0;
    for (const auto& line : log.lines()) {
        redeems += line.text.find("request method=POST") != std::string::npos &&
                           line.text.find("/api/v1/redeem") != std::string::npos
                       ? 1
                       : 0;
        signIns += line.text.find("AuthenticateWithGameServer tokenLength=") != std::string::npos ? 1 : 0;
    }
    // One POST with the revoked token and one after the renewal. A third would mean the flow keeps
    // resending.
    EXPECT_EQ(redeems, 2);
    EXPECT_EQ(signIns, 1);
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
}

// The same start-up with the game's own sign-in screen, driven through its buttons' actions.
class SignInScreenEndToEndTest : public BootstrapEndToEndTest {
  protected:
    // The base set-up installs the scripted screen; this second call puts the game's own screen in
    // its place before a test begins a start.
    void SetUp() override {
        BootstrapEndToEndTest::SetUp();
        if (HasFatalFailure())
            return;
        OnlineImports adapters;
        adapters.signInScreen = &LoginGateway::SignInScreen;
        testing::SetAdapters(world.world(), std::move(adapters));
    }
    static LoginGateway* Gateway() { return LoginGateway::instance(); }
    bool ScreenUp() const { return Gateway() && Gateway()->IsVisible(); }
    // Reads the last child of the toast canvas, taken as the newest toast, and gives a bracketed
    // text when there is no toast or no label.
    std::string ToastText() {
        engine::Object* canvas = world->find(OnlineToast::CanvasName);
        if (!canvas || canvas->childCount() == 0)
            return "<no toast>";
        auto* label =
            canvas->child(canvas->childCount() - 1)->getComponentInChildren<engine::ui::Label>(true);
        return label ? label->text : std::string("<no text>");
    }
};

TEST_F(SignInScreenEndToEndTest, AFirstStartReadsTheTermsInsistsOnTheBoxAndSignsIn) {
    Begin();
    ASSERT_TRUE(frameUntil([&] { return ScreenUp(); }));
    EXPECT_EQ(LoadingView::Instance(), nullptr) << "the card gives way to the screen";
    LoginGateway* gateway = Gateway();
    EXPECT_FALSE(gateway->AgreementAccepted());
    ASSERT_NE(gateway->TermsDocument(), nullptr) << "the server's development documents";

    gateway->OpenLegalDocument(gateway->TermsDocument());
    EXPECT_TRUE(gateway->IsPopupOpen());
    gateway->CloseLegalPopup();
    EXPECT_FALSE(gateway->IsPopupOpen());

    gateway->OnClickSignIn();
    EXPECT_TRUE(gateway->IsShaking()) << "the unticked box blocks sign-in";
    EXPECT_EQ(ToastText(), Text("google_login_agreement_required"));
    // Not being busy shows that the press was stopped at the box and no sign-in began.
    EXPECT_FALSE(gateway->IsBusy());

    gateway->OnToggleAgreement();
    EXPECT_TRUE(gateway->AgreementAccepted());
    // Scripted only now, since the press with the box unticked must not get as far as the device.
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    gateway->OnClickSignIn();
    ASSERT_TRUE(frameUntil([&] { return completions > 0 || ErrorShown() != "<no error>"; }));
    ASSERT_EQ(completions, 1) << ErrorShown();
    EXPECT_FALSE(ScreenUp());
    ASSERT_NE(LoadingView::Instance(), nullptr) << "the card is back";
    EXPECT_GE(LoadingView::Instance()->TargetProgress(), 0.6f);
    EXPECT_TRUE(Flow()->CanUseOnlineFeatures());
    engine::testing::recordSecretUsed(Flow()->Session()->Token);
}

TEST_F(SignInScreenEndToEndTest, SigningOutBringsTheSignInScreenBackOnTheNextStart) {
    ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    Begin();
    ASSERT_TRUE(frameUntil([&] {
        if (ScreenUp() && !Gateway()->IsBusy()) {
            // The toggle flips the box, so it is used only while the box is unticked; toggling on
            // each frame would clear it again.
            if (!Gateway()->AgreementAccepted())
                Gateway()->OnToggleAgreement();
            Gateway()->OnClickSignIn();
        }
        return completions > 0;
    }));
    engine::testing::recordSecretUsed(Flow()->Session()->Token);

    // The optional tells "no answer yet" from an answer of false, which the wait needs.
    std::optional<std::pair<bool, std::string>> result;
    Flow()->SignOut([&](bool ok, const std::string& message) { result = {ok, message}; });
    ASSERT_TRUE(frameUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::make_pair(true, std::string()));
    EXPECT_FALSE(Flow()->CanUseOnlineFeatures());

    // The home scene's next start: the device forgot the account, so the screen comes up again, the
    // box still ticked from before.
    Begin();
    ASSERT_TRUE(frameUntil([&] { return ScreenUp(); }));
    EXPECT_TRUE(Gateway()->AgreementAccepted());
    // Still the count from the first start: the second one is waiting at the screen and has not
    // completed.
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace online
#endif
