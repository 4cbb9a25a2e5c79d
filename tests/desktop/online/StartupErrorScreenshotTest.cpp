// The online start-up drawn for real when the game server cannot be reached: the blocking error with
// Retry and Quit over the loading card, kept as a screenshot.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/support/ImportsSetUp.h"
#include "online/ui/ConfigCtrl.h"

namespace engine::testing {
namespace {

// A loopback port that nothing listens on: bound, read back and closed again.
int UnusedLoopbackPort() {
    // An argument of 0 as protocol lets the system choose TCP for the stream socket.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    // The address leaves the port at zero, so bind makes the system pick a free one and
    // getsockname reads the choice back. If either call fails, port stays 0, which SetUp rejects.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The socket never called listen and is closed before the number is used, so a connection to
    // it is refused at once instead of hanging until a timeout.
    close(fd);
    return port;
}

class StartupErrorScreenshotTest : public DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        online::OnlineImports overrides;
        online::GoogleSdkLocalConfig config;
        const int port = UnusedLoopbackPort();
        ASSERT_GT(port, 0);
        config.gameServerBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        config.appId = "quillory-screens";
        config.appSecret = "screens-only-secret-9b3e";
        config.googleWebClientId = "quillory-screens-client";
        config.timeoutSeconds = 2;
        overrides.config = config;
        online::testing::SetServices(world, std::move(overrides));
    }
    void TearDown() override {
        if (!NoDisplay()) {
            if (auto* flow = online::GoogleSdkBootstrapFlow::Instance())
                world.destroy(&flow->object());
            online::LoadingView::CloseView();
        }
        DesktopFixture::TearDown();
    }
};

TEST_F(StartupErrorScreenshotTest, AnUnreachableServerStopsWithTheBlockingError) {
    if (NoDisplay())
        return;
    online::LoadingView::OpenView();
    online::GoogleSdkBootstrapFlow::EnsureInstance()->BeginBootstrap(nullptr);
    // The refused connection comes back within a few frames; a bounded wait in wall time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto shown = [] {
        online::LoadingView* view = online::LoadingView::Instance();
        return view && view->ErrorShowing();
    };
    while (!shown() && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(shown());
    online::LoadingView* view = online::LoadingView::Instance();
    EXPECT_EQ(view->errorText->text, online::ConfigCtrl::GetStringByKey("google_login_legal_failed"));
    ASSERT_TRUE(view->retryButton && view->quitButton);
    EXPECT_TRUE(view->retryButton->object().activeInHierarchy());
    EXPECT_TRUE(view->quitButton->object().activeInHierarchy());
    frames(30);
    const Image img = shoot("quillory-online-startup-error");
    ASSERT_GT(img.width, 0);
    // The dialog lies on the screen with its message and both buttons inside it, none over another;
    // the message fits its box and each button stands out of the dialog's face.
    const Object* dialog = view->object().find("ErrorPanel/Dialog");
    ASSERT_NE(dialog, nullptr);
    const Object& retry = view->retryButton->object();
    const Object& quit = view->quitButton->object();
    ExpectDialogLaidOut(*dialog, *view->errorText, retry, quit, img);
    const glm::ivec3 face = ColourAt(img, *dialog, {0.03f, 0.5f});
    EXPECT_TRUE(Differ(ColourAt(img, retry, {0.08f, 0.5f}), face)) << "Retry is drawn on the dialog";
}

}  // namespace
}  // namespace engine::testing
