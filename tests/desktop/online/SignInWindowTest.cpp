// The first start as a player meets it, in the real window with the pointer: the game opens on the
// sign-in screen, the player ticks the box and signs in (the account picked through the desktop
// stand-ins' script), and the home view follows; logging out from the settings brings the screen back.
// Against a throwaway game server and development services on loopback.
//
// Not in sanitizer builds: the JVM takes segmentation faults on purpose, which the desktop tree's
// sanitizer settings do not hand to it; the Java tree runs the JVM under the sanitizers.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE) && !defined(__SANITIZE_ADDRESS__)
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/DesktopFixture.h"
#include "engine/core/Object.h"
#include "engine/java/DesktopSheets.h"
#include "engine/java/JavaObject.h"
#include "engine/java/Jvm.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/HomeViewController.h"
#include "game/views/ViewManager.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/login/LoginGateway.h"
#include "online/server/JwtSession.h"
#include "online/support/ImportsSetUp.h"
#include "support/SecretsUsed.h"

namespace engine::testing {
namespace {

constexpr const char* WebClient = "quillory-window-web-client";
constexpr const char* AppId = "quillory-window";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "window-e2e-secret-71c0d2a95b";

class SignInWindowTest : public DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        recordSecretUsed(AppSecret);
        char pattern[] = "/tmp/quillory-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string devUrl = java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        const int serverPort =
            java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret, WebClient);
        ASSERT_GT(serverPort, 0) << "the game server did not start";

        java::DesktopJvmOptions jvm;
        jvm.systemProperties.emplace_back("quillory.devservices.url", devUrl);
        java::Jvm::enableDesktop(jvm);
        std::string error;
        ASSERT_TRUE(java::Jvm::start(&error)) << error;
        java::attachWorld(world);
        ASSERT_TRUE(java::callStatic("com.quillory.desktop.DevServices", "setBaseUrl", devUrl).ok());
        ASSERT_TRUE(java::callStatic("com.quillory.desktop.DesktopScript", "clear").ok());
        ASSERT_TRUE(java::callStatic("com.tessivane.gp.googleauth.GoogleCredentialBridge", "forget").ok());

        online::OnlineImports overrides;
        online::GoogleSdkLocalConfig local;
        local.gameServerBaseUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        local.appId = AppId;
        local.appSecret = AppSecret;
        local.googleWebClientId = WebClient;
        local.timeoutSeconds = 5;
        overrides.config = local;
        online::testing::SetServices(world, std::move(overrides));
        started = true;
    }
    void TearDown() override {
        if (started) {
            if (auto* flow = online::GoogleSdkBootstrapFlow::Instance())
                world.destroy(&flow->object());
            Quillory::PlayerDataHandler::ResetCaches();
            Quillory::InputManager::Reset();
        }
        server.stop();
        devservices.stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        DesktopFixture::TearDown();
    }

    // Presses and releases the mouse on the middle of an element, as a player's click.
    void Click(const Object* element) {
        ASSERT_NE(element, nullptr);
        const ui::RectFrame f = ui::UiRect::frameOf(*element);
        const glm::vec2 centre = f.screenPoint(f.min + f.size * 0.5f);
        const glm::vec2 size = Camera::main(world)->screenSize();
        const glm::ivec2 at{static_cast<int>(centre.x), static_cast<int>(size.y - centre.y)};
        PushMouseButton(SDL_MOUSEBUTTONDOWN, at);
        frames(2);
        PushMouseButton(SDL_MOUSEBUTTONUP, at);
        frames(2);
    }
    // Frames until done, bounded; the server and Java answer on their own threads meanwhile.
    bool FramesUntil(const std::function<bool()>& done, int limit = 1500) {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
            SDL_Delay(2);
        }
        return done();
    }
    static online::LoginGateway* Gateway() { return online::LoginGateway::instance(); }
    static bool ScreenUp() { return Gateway() && Gateway()->IsVisible(); }
    // The start-up is done and the home view is on screen.
    static bool HomeShown() {
        auto* flow = online::GoogleSdkBootstrapFlow::Instance();
        auto* views = Quillory::ViewManager::Instance();
        return flow && flow->IsBootstrapCompleted() && views && views->HomeViewController() &&
               views->HomeViewController()->object().activeInHierarchy() &&
               views->ActiveViewType() == Quillory::ViewType::HOME_VIEW;
    }

    std::filesystem::path folder;
    java::testing::ChildProcess devservices;
    java::testing::ChildProcess server;
    bool started = false;
};

TEST_F(SignInWindowTest, AFirstStartSignsInWithThePointerAndLogOutBringsTheScreenBack) {
    if (NoDisplay())
        return;
    Quillory::GameSetup::Install(world);
    ASSERT_TRUE(FramesUntil([] { return ScreenUp(); }));
    frames(10);
    shoot("quillory-online-window-signin");

    Click(&Gateway()->signInButton->object());
    EXPECT_TRUE(Gateway()->IsShaking()) << "the unticked box blocks sign-in";
    Click(&Gateway()->agreementToggle->object());
    EXPECT_TRUE(Gateway()->AgreementAccepted());
    ASSERT_TRUE(java::callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
    Click(&Gateway()->signInButton->object());
    ASSERT_TRUE(FramesUntil([] { return HomeShown(); }));
    EXPECT_FALSE(ScreenUp());
    auto* flow = online::GoogleSdkBootstrapFlow::Instance();
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->CanUseOnlineFeatures());
    recordSecretUsed(flow->Session()->Token);
    frames(60);
    shoot("quillory-online-window-home");

    Object* home = &Quillory::ViewManager::Instance()->HomeViewController()->object();
    Click(home->find("BottomPanel/SettingButton"));
    frames(40);
    Click(home->find("SettingPanel/MainPanel/LogoutButton"));
    ASSERT_TRUE(FramesUntil([] { return ScreenUp(); }));
    EXPECT_FALSE(online::GoogleSdkBootstrapFlow::Instance()->CanUseOnlineFeatures());
    EXPECT_TRUE(Gateway()->AgreementAccepted()) << "consent outlives the session";
}

}  // namespace
}  // namespace engine::testing
#endif
