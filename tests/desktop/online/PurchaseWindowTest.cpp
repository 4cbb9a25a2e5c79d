// A purchase as a player makes it, in the real window with the pointer: the first start signs in,
// the shop opens from home, a press on the $0.99 row's buy button brings up the payment overlay
// (which takes every press) and the development store's purchase sheet, "Buy" approves, the store
// celebrates and the balance is 150 higher on the store and on home. The game then quits and starts
// again on the same profile (its preferences and credentials on disk, the same servers): the balance
// is still exactly 150 higher. Against a throwaway game server and development services on loopback.
//
// Not in sanitizer builds: the JVM takes segmentation faults on purpose, which the desktop tree's
// sanitizer settings do not hand to it; the Java tree runs the JVM under the sanitizers.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE) && !defined(__SANITIZE_ADDRESS__)
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/DesktopFixture.h"
#include "desktop/PlayerInput.h"
#include "engine/app/DesktopApp.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/java/DesktopSheets.h"
#include "engine/java/JavaObject.h"
#include "engine/java/Jvm.h"
#include "engine/render/Camera.h"
#include "engine/storage/FileCredentialStore.h"
#include "engine/storage/SqlitePreferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/HomeViewController.h"
#include "game/views/IAPViewController.h"
#include "game/views/ViewManager.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/application/login/LoginGateway.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/billing/BillingCallbackDispatcher.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/server/JwtSession.h"
#include "online/support/ImportsSetUp.h"
#include "online/support/PreferencesJsonStore.h"
#include "support/SecretsUsed.h"

namespace engine::testing {
namespace {

constexpr const char* WebClient = "quillory-buy-window-web-client";
constexpr const char* AppId = "quillory-buy-window";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "buy-window-e2e-secret-4f8a61c2d3";
constexpr const char* Gp99 = "com.tessivane.gp99";

class PurchaseWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window first, to know whether there is a display at all.
        std::string error;
        if (!Launch(error)) {
            const char* ci = std::getenv("CI");
            if (ci && *ci)
                FAIL() << "no display for the desktop tests in CI: " << error;
            GTEST_SKIP() << "no display for the desktop tests: " << error;
        }
        recordSecretUsed(AppSecret);
        online::BillingCallbackDispatcher::Drain();
        char pattern[] = "/tmp/quillory-buy-window-XXXXXX";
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
        ASSERT_TRUE(java::Jvm::start(&error)) << error;
        ASSERT_TRUE(java::callStatic("com.quillory.desktop.DevServices", "setBaseUrl", devUrl).ok());
        ASSERT_TRUE(java::callStatic("com.quillory.desktop.DesktopScript", "clear").ok());
        ASSERT_TRUE(java::callStatic("com.tessivane.gp.googleauth.GoogleCredentialBridge", "forget").ok());

        online::OnlineImports& overrides = services;
        online::GoogleSdkLocalConfig local;
        local.gameServerBaseUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        local.appId = AppId;
        local.appSecret = AppSecret;
        local.googleWebClientId = WebClient;
        local.timeoutSeconds = 5;
        overrides.config = local;
        started = true;
        OpenProfile();
    }
    void TearDown() override {
        Quit();
        server.stop();
        devservices.stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Opens a new world and its window; false with the reason when there is no display.
    bool Launch(std::string& error) {
        world = std::make_unique<World>();
        app = std::make_unique<DesktopApp>(*world);
        DesktopOptions options;
        options.vsync = false;
        return app->open(options, error);
    }
    // The profile of the game's data folder: progress and the order cache in a SQLite file,
    // the session's tokens in the sealed credential store, both kept in the test's folder.
    void OpenProfile() {
        online::testing::SetServices(*world, services);
        auto store = SqlitePreferences::open(folder / "profile" / "preferences.sqlite3");
        ASSERT_NE(store, nullptr);
        world->services().set<Preferences>(std::move(store));
        world->services().set<CredentialStore>(std::make_unique<FileCredentialStore>(
            folder / "profile" / "credentials.bin",
            std::make_unique<FileKeySource>(folder / "keys" / "credentials.key")));
        java::attachWorld(*world);
    }
    // The game quits as a closing app does: what is in memory goes to disk, then the window closes
    // and the process's state goes with the world.
    void Quit() {
        if (!world)
            return;
        if (started) {
            world->applicationQuit.invoke();
            if (auto* flow = online::GoogleSdkBootstrapFlow::Instance())
                world->destroy(&flow->object());
            if (auto* bridge = online::GoogleIdSignInBridge::instance())
                bridge->object().destroy();
            online::PaymentWaitingOverlay::Hide();
            app->frame(1.0 / 60.0);
            world->services().get<Preferences>().flush();
            online::BillingCallbackDispatcher::Drain();
            Quillory::PlayerDataHandler::ResetCaches();
            Quillory::InputManager::Reset();
        }
        app.reset();
        world.reset();
    }
    // A second start of the game on the same profile.
    void Restart() {
        Quit();
        std::string error;
        ASSERT_TRUE(Launch(error)) << error;
        OpenProfile();
    }

    void frame() { app->frame(1.0 / 60.0); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames until done, bounded; the servers and Java answer on their own threads meanwhile.
    bool FramesUntil(const std::function<bool()>& done, int limit = 1500) {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
            SDL_Delay(2);
        }
        return done();
    }
    // Draws one more frame and keeps it as `name`.png in $QUILLORY_SCREENSHOT_DIR or /tmp.
    void shoot(const std::string& name) {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        const std::filesystem::path to =
            dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(to);
        app->requestScreenshot(to / (name + ".png"));
        frame();
        EXPECT_FALSE(app->lastScreenshot().empty()) << name;
    }

    // The middle of an element on the screen (origin bottom left).
    glm::vec2 Centre(const Object* element) const {
        const ui::RectFrame f = ui::UiRect::frameOf(*element);
        return f.screenPoint(f.min + f.size * 0.5f);
    }
    // Presses and releases the mouse on the middle of an element, as a player's click.
    void Click(const Object* element) {
        ASSERT_NE(element, nullptr);
        const glm::vec2 centre = Centre(element);
        const glm::vec2 size = Camera::main(*world)->screenSize();
        const glm::ivec2 at{static_cast<int>(centre.x), static_cast<int>(size.y - centre.y)};
        PushMouseButton(SDL_MOUSEBUTTONDOWN, at);
        frames(2);
        PushMouseButton(SDL_MOUSEBUTTONUP, at);
        frames(2);
    }

    // The game's first start on this profile: the terms ticked and the sign-in pressed in the gateway,
    // then home with the online features on.
    void FirstStartSignedIn() {
        Quillory::GameSetup::Install(*world);
        ASSERT_TRUE(FramesUntil([] { return Gateway() && Gateway()->IsVisible(); }));
        frames(10);
        Click(&Gateway()->agreementToggle->object());
        ASSERT_TRUE(java::callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
        Click(&Gateway()->signInButton->object());
        ASSERT_TRUE(FramesUntil([] { return HomeShown(); }));
        ASSERT_TRUE(Flow()->CanUseOnlineFeatures());
        recordSecretUsed(Flow()->Session()->Token);
        frames(60);
    }

    static online::GoogleSdkBootstrapFlow* Flow() { return online::GoogleSdkBootstrapFlow::Instance(); }
    static Quillory::ViewManager* Views() { return Quillory::ViewManager::Instance(); }
    static Quillory::IAPViewController* Store() { return Views()->StoreView(); }
    static Quillory::HomeViewController* Home() { return Views()->HomeViewController(); }
    static online::LoginGateway* Gateway() { return online::LoginGateway::instance(); }
    // The start-up is done and the home view is on screen.
    static bool HomeShown() {
        return Flow() && Flow()->IsBootstrapCompleted() && Views() && Home() &&
               Home()->object().activeInHierarchy() &&
               Views()->ActiveViewType() == Quillory::ViewType::HOME_VIEW;
    }
    java::DesktopSheetHost& Sheets() { return java::DesktopSheetHost::ensure(*world); }
    Quillory::IAPProductController* Row(const std::string& productId) {
        for (const auto& ref : Store()->listIAPProductController())
            if (ref && ref->product() && ref->product()->productID == productId)
                return ref.get();
        return nullptr;
    }
    // Whether the overlay's blocker lies above every element of the store at the point.
    bool OverlayAboveStoreAt(glm::vec2 point) const {
        auto* overlay = online::PaymentWaitingOverlay::instance();
        if (!overlay)
            return false;
        const Object* blocker = overlay->object().find("Blocker");
        for (Object* hit : ui::UiSystem::ensure(*world).raycastAll(point)) {
            if (hit == blocker)
                return true;
            for (const Object* o = hit; o; o = o->parent())
                if (o == &Store()->object())
                    return false;
        }
        return false;
    }
    std::filesystem::path ServerDb() const { return folder / "server.sqlite"; }
    // The server's orders of a product, with their status.
    std::vector<std::string> ServerOrderStatuses(const std::string& productId) const {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(ServerDb().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT status FROM orders WHERE product_id = ?", -1, &st, nullptr) ==
                SQLITE_OK) {
                sqlite3_bind_text(st, 1, productId.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(st) == SQLITE_ROW)
                    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    online::CachedOrderStore Cache() const {
        return online::PreferencesJsonStore::Load<online::CachedOrderStore>(
            world->services().get<Preferences>(), online::CachedOrderStore::CacheKey);
    }

    std::unique_ptr<World> world;
    std::unique_ptr<DesktopApp> app;
    std::filesystem::path folder;
    java::testing::ChildProcess devservices;
    java::testing::ChildProcess server;
    // The online settings of every start of the game in this test.
    online::OnlineImports services;
    bool started = false;
};

TEST_F(PurchaseWindowTest, TheCheapestBagBoughtThroughTheSheetIsGrantedOnceAndSurvivesARestart) {
    if (!started)
        return;
    FirstStartSignedIn();
    if (HasFatalFailure())
        return;
    const int before = Quillory::PlayerDataHandler::GetTotalCoin();
    EXPECT_EQ(Home()->totalCoinsText()->text, std::to_string(before));
    shoot("quillory-buy-window-1-home");

    Click(Home()->object().find("BottomPanel/ShopButton"));
    frames(46);
    ASSERT_EQ(Views()->ActiveViewType(), Quillory::ViewType::IAP_VIEW);
    Quillory::IAPProductController* row = Row(Gp99);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->productPriceText()->text, "$0.99");
    EXPECT_EQ(Store()->totalCoinsText()->text, std::to_string(before));
    shoot("quillory-buy-window-2-store");

    // The press shows the overlay at once; it stays above the store until the flow ends.
    Click(row->object().find("BuyButton"));
    ASSERT_TRUE(Flow()->Purchases().IsRunning());
    auto* overlay = online::PaymentWaitingOverlay::instance();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->messageText()->text, "Processing payment. Please wait.");
    Object* close = Store()->object().find("TopPanel/CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(OverlayAboveStoreAt(Centre(close)));
    EXPECT_TRUE(OverlayAboveStoreAt(Centre(row->object().find("BuyButton"))));
    if (!Sheets().showing())
        shoot("quillory-buy-window-3-overlay");
    // A press on the store's close button behind it reaches nothing.
    Click(close);
    EXPECT_EQ(Views()->ActiveViewType(), Quillory::ViewType::IAP_VIEW);
    EXPECT_TRUE(Flow()->Purchases().IsRunning());

    ASSERT_TRUE(FramesUntil([&] { return Sheets().showing(); })) << "the purchase sheet never showed";
    EXPECT_EQ(Sheets().kind(), "ShowPurchaseSheet");
    EXPECT_NE(online::PaymentWaitingOverlay::instance(), nullptr);
    EXPECT_TRUE(OverlayAboveStoreAt(Centre(close)));
    frames(10);
    shoot("quillory-buy-window-4-sheet");
    ui::Button* buy = Sheets().button("Buy");
    ASSERT_NE(buy, nullptr);
    Click(&buy->object());
    EXPECT_FALSE(Sheets().showing());

    // The server verifies the purchase; the overlay goes and the store celebrates.
    ASSERT_TRUE(FramesUntil([] { return !Flow()->Purchases().IsRunning(); }));
    EXPECT_EQ(online::PaymentWaitingOverlay::instance(), nullptr);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), before + 150);
    ASSERT_TRUE(Store()->confirmPanel()->activeSelf()) << "no celebration";
    ASSERT_TRUE(FramesUntil([] { return Store()->confirmButton()->activeSelf(); }, 120));
    ASSERT_EQ(Store()->ShownPurchasedItems().size(), 1u);
    frames(20);
    EXPECT_EQ(Store()->ShownPurchasedItems()[0]->amountText()->text, "+150");
    shoot("quillory-buy-window-5-celebration");
    Click(Store()->confirmButton());
    EXPECT_FALSE(Store()->confirmPanel()->activeSelf());
    EXPECT_EQ(Store()->totalCoinsText()->text, std::to_string(before + 150));
    frames(30);
    shoot("quillory-buy-window-6-store-after");
    Click(close);
    ASSERT_TRUE(FramesUntil([] { return Views()->ActiveViewType() == Quillory::ViewType::HOME_VIEW; }, 120));
    frames(50);
    EXPECT_EQ(Home()->totalCoinsText()->text, std::to_string(before + 150));
    shoot("quillory-buy-window-7-home-after");
    EXPECT_EQ(Cache(), online::CachedOrderStore{});
    EXPECT_EQ(ServerOrderStatuses(Gp99), std::vector<std::string>{"paid"});

    // The game starts again on the same profile: start-up recovery and the store's restore find
    // the purchase already granted.
    Restart();
    Quillory::GameSetup::Install(*world);
    ASSERT_TRUE(FramesUntil([] {
        if (Gateway() && Gateway()->IsVisible())
            return true;
        return HomeShown();
    }));
    ASSERT_TRUE(HomeShown()) << "the second start asked for sign-in again";
    ASSERT_TRUE(Flow()->CanUseOnlineFeatures());
    recordSecretUsed(Flow()->Session()->Token);
    // Let recovery's passes and the cloud save's answers arrive.
    for (int i = 0; i < 300; ++i) {
        frame();
        SDL_Delay(2);
    }
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), before + 150);
    EXPECT_EQ(Home()->totalCoinsText()->text, std::to_string(before + 150));
    EXPECT_EQ(Cache(), online::CachedOrderStore{});
    shoot("quillory-buy-window-8-home-restarted");
    Click(Home()->object().find("BottomPanel/ShopButton"));
    frames(46);
    ASSERT_EQ(Views()->ActiveViewType(), Quillory::ViewType::IAP_VIEW);
    EXPECT_EQ(Store()->totalCoinsText()->text, std::to_string(before + 150));
    EXPECT_FALSE(Store()->confirmPanel()->activeSelf()) << "nothing celebrated twice";
    shoot("quillory-buy-window-9-store-restarted");
    EXPECT_EQ(ServerOrderStatuses(Gp99), std::vector<std::string>{"paid"});
}

// A gift code made with the server's own tool, typed with the keyboard into the home view's dialog
// in the window and claimed with the pointer: its coins are granted once, and the same code typed
// again is refused and grants nothing more.
TEST_F(PurchaseWindowTest, AGiftCodeTypedIntoTheDialogIsGrantedOnce) {
    if (!started)
        return;
    const std::string add = std::string("'") + QUILLORY_SERVER_EXE + "' codes add WINDOW-GIFT-7 --reward " +
                            R"('{"rewards":{"coins":150}}' --db 'sqlite:)" + ServerDb().string() +
                            "' > /dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0);
    FirstStartSignedIn();
    if (HasFatalFailure())
        return;
    const int before = Quillory::PlayerDataHandler::GetTotalCoin();

    PlayerInput player(*app, *world);
    Object* entry = Home()->object().find("BottomPanel/GiftCodeButton");
    ASSERT_NE(entry, nullptr);
    player.tap(*entry);
    frames(10);
    online::GiftCodeView* view = online::GiftCodeView::Instance();
    ASSERT_NE(view, nullptr);
    log::LogCapture log;
    auto claim = [&](const std::string& typed) {
        player.tap(view->Input()->object());
        player.type(typed);
        EXPECT_EQ(view->Input()->text(), typed);
        player.tap(view->ClaimButton()->object());
        EXPECT_TRUE(FramesUntil([&] { return !view->IsRedeeming(); }));
        frames(5);
    };
    claim("WINDOW-GIFT-7");
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coins x150"));
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), before + 150);
    shoot("quillory-gift-code-window-redeemed");
    claim("WINDOW-GIFT-7");
    EXPECT_TRUE(log.contains("OnlineToast: You have already redeemed this gift code."));
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), before + 150) << "granted twice";
    online::GiftCodeView::CloseView();
}

}  // namespace
}  // namespace engine::testing
#endif
