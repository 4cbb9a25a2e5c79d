// The settings panel's log-out button: a failed sign-out tells the player, a successful one goes back
// through the loading scene to the home scene, which starts the online start-up again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Label.h"
#include "game/online/MireloOnlineBootstrapper.h"
#include "game/scenes/GameFixture.h"
#include "game/scenes/LoadingManager.h"
#include "game/views/SettingPanelController.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/ui/OnlineToast.h"

namespace Quillory {
namespace {

// Signs out through a scripted login and checks what the player gets. The constructor plugs the
// script in before a test calls start(); each test then waits for the Home scene, queues a result
// if it wants a failure, and presses the real buttons. The outcome is read back from the toast,
// the active scene and the login's call count.
class AccountLogoutTest : public testing::GameFixture {
  protected:
    AccountLogoutTest() {
        online::testing::Imports(world()).loginProvider =
            [this](const online::GoogleSdkLocalConfig&) -> std::unique_ptr<online::ILoginProvider> {
            // The caller owns the wrapper, while the script stays in the fixture, where a test can
            // still queue results and read the count after start().
            return std::make_unique<online::testing::LoginPassThrough>(login);
        };
    }
    ~AccountLogoutTest() override {
        // Runs before login and the world are torn down, as members and the base go after this
        // body.
        if (auto* flow = online::GoogleSdkBootstrapFlow::Instance())
            world().destroy(&flow->object());
    }

    // Missing pieces come back as placeholder words, so a failed comparison says what was absent.
    std::string ToastText() {
        engine::Object* panel = sw.world().find(std::string(online::OnlineToast::CanvasName) + "/" +
                                                online::OnlineToast::PanelName);
        if (!panel)
            return "<no toast>";
        auto* label = panel->getComponentInChildren<engine::ui::Label>(true);
        return label ? label->text : std::string("<no text>");
    }
    void OpenSettingsAndLogOut() {
        tapView("HomeView/BottomPanel/SettingButton");
        sw.seconds(0.6);
        tapView("HomeView/SettingPanel/MainPanel/LogoutButton");
    }

    online::testing::ScriptedLogin login;
};

TEST_F(AccountLogoutTest, AFailedSignOutShowsItsMessageOrTheStockText) {
    const std::pair<std::string, std::string> cases[] = {
        {"Credential manager is busy.", "Credential manager is busy."},
        {"", SettingPanelController::AccountActionFailedText},
    };
    start();
    runUntilScene("Home");
    sw.seconds(1.0);
    for (const auto& [message, shown] : cases) {
        SCOPED_TRACE(shown);
        login.signOut.push_back(online::PlatformSignOutResult{false, message});
        OpenSettingsAndLogOut();
        EXPECT_EQ(ToastText(), shown);
        EXPECT_EQ(world().scenes().activeScene(), "Home");
        tapView("HomeView/SettingPanel/MainPanel/CloseButton");
        // Outlasts the toast, so the next case cannot read this one's text.
        sw.seconds(online::OnlineToast::LifeSeconds + 0.5);
    }
    EXPECT_EQ(login.signOutCalls, 2);
}

TEST_F(AccountLogoutTest, ASuccessfulSignOutGoesThroughTheLoadingSceneBackHome) {
    start();
    runUntilScene("Home");
    sw.seconds(1.0);
    ASSERT_NE(online::GoogleSdkBootstrapFlow::Instance(), nullptr);
    ASSERT_TRUE(online::GoogleSdkBootstrapFlow::Instance()->IsBootstrapCompleted());

    OpenSettingsAndLogOut();
    // No result was queued: the test relies on such a sign-out succeeding.
    EXPECT_EQ(login.signOutCalls, 1);
    EXPECT_EQ(LoadingManager::targetScene, "Home");
    // Loading is awaited first, since a wait for Home alone could return at once while the old
    // Home scene is still active.
    runUntilScene("Loading");
    runUntilScene("Home");
    sw.frames(3);
    EXPECT_TRUE(online::GoogleSdkBootstrapFlow::Instance()->IsBootstrapCompleted()) << "a new start-up ran";
    EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW);
}

}  // namespace
}  // namespace Quillory
