// The store played through the real window as a player would: the shop button on home, the nine
// rows with their prices, a purchase with its celebration, the reward sound and the balance on the
// store and on home; the same press with the development switch off; the way from the end-game view
// to the store and back home. Each screen is written as a screenshot (into QUILLORY_SCREENSHOT_DIR,
// or the system's temporary folder).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DesktopFixture.h"
#include "PlayerInput.h"
#include "ScreenFacts.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/iap/DesktopInAppPurchases.h"
#include "engine/render/Camera.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/IAPManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/HomeViewController.h"
#include "game/views/IAPViewController.h"
#include "game/views/ViewManager.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/support/DevelopmentSwitch.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/TopLayerView.h"

namespace Quillory {
namespace {

constexpr std::int32_t StartCoins = 1280;

class StoreScreensTest : public engine::testing::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped())
            return;
        InputManager::Reset();
        online::RechargeProductCatalog::ReplaceInstance(nullptr);
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        audio = &static_cast<engine::RecordingAudio&>(
            world.services().set<engine::AudioDevice>(std::make_unique<engine::RecordingAudio>()));
        world.services().set<engine::InAppPurchases>(std::make_unique<engine::DesktopInAppPurchases>());
        PlayerDataHandler::SetStore(nullptr);
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 12;
        d.TargetLevel = 12;
        d.WatchedTutorial = true;
        d.TotalCoins = StartCoins;
        PlayerDataHandler::SaveData(d);
        GameSetup::Install(world);
        frames(60);
    }
    void TearDown() override {
        online::DevelopmentSwitch::setEnabled(false);
        online::RechargeProductCatalog::ReplaceInstance(nullptr);
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
        DesktopFixture::TearDown();
    }

    // Presses and releases the mouse on the middle of an element, as a player's click.
    void Click(engine::Object* element) {
        ASSERT_NE(element, nullptr);
        const engine::ui::RectFrame f = engine::ui::UiRect::frameOf(*element);
        const glm::vec2 centre = f.screenPoint(f.min + f.size * 0.5f);
        const glm::vec2 size = engine::Camera::main(world)->screenSize();
        const glm::ivec2 at{static_cast<int>(centre.x), static_cast<int>(size.y - centre.y)};
        engine::testing::PushMouseButton(SDL_MOUSEBUTTONDOWN, at);
        frames(2);
        engine::testing::PushMouseButton(SDL_MOUSEBUTTONUP, at);
        frames(2);
    }
    IAPViewController* Store() { return ViewManager::Instance()->StoreView(); }
    void OpenStoreFromHome() {
        ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::HOME_VIEW);
        Click(ViewManager::Instance()->HomeViewController()->object().find("BottomPanel/ShopButton"));
        frames(46);
        ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::IAP_VIEW);
    }
    // The row of a product id.
    IAPProductController* Row(const std::string& productId) {
        for (const auto& ref : Store()->listIAPProductController())
            if (ref && ref->product() && ref->product()->productID == productId)
                return ref.get();
        return nullptr;
    }
    int RewardedSounds() const {
        return static_cast<int>(std::count_if(audio->played().begin(), audio->played().end(),
                                              [](const auto& p) { return p.clip.path == "Audio/rewarded"; }));
    }

    // The store as drawn: its close button on the screen, and each row shown whole in the list lies
    // apart from the others with its buy button and texts inside it, each text fitting its box.
    void ExpectStoreLaidOut(const engine::Image& img) {
        using namespace engine::testing;
        ASSERT_GT(img.width, 0);
        const engine::Object* close = Store()->object().find("TopPanel/CloseButton");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(OnScreen(*close, img));
        const engine::Object* scroll = Store()->object().find("ProductScroll");
        ASSERT_NE(scroll, nullptr);
        const auto* view = scroll->getComponent<engine::ui::ScrollView>();
        ASSERT_NE(view, nullptr);
        const engine::Object& list = view->viewport()->object();
        EXPECT_TRUE(OnScreen(list, img));
        std::vector<const engine::Object*> shown;
        for (const auto& row : Store()->listIAPProductController()) {
            if (!Inside(row->object(), list))
                continue;
            const engine::Object* buy = row->object().find("BuyButton");
            ASSERT_NE(buy, nullptr);
            EXPECT_TRUE(Inside(*buy, row->object()));
            for (const engine::ui::Label* text : {row->productPriceText(), row->productNameText()})
                if (text && text->object().activeInHierarchy()) {
                    EXPECT_TRUE(Inside(text->object(), row->object()));
                    EXPECT_TRUE(TextFits(*text));
                }
            for (const engine::Object* other : shown)
                EXPECT_TRUE(Apart(row->object(), *other));
            shown.push_back(&row->object());
        }
        EXPECT_GE(shown.size(), 2u) << "rows shown whole in the list";
    }

    engine::RecordingAudio* audio = nullptr;
    engine::log::LogCapture log;
};

TEST_F(StoreScreensTest, BuyingWithTheDevelopmentSwitchOnGrantsAndCelebrates) {
    online::DevelopmentSwitch::setEnabled(true);
    OpenStoreFromHome();
    ASSERT_EQ(Store()->listIAPProductController().size(), 9u);
    const char* prices[] = {"$0.99",  "$4.99",  "$9.99",  "$14.99", "$19.99",
                            "$29.99", "$49.99", "$99.99", "$199.99"};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Store()->listIAPProductController()[i]->productPriceText()->text, prices[i]);
    EXPECT_EQ(Store()->totalCoinsText()->text, std::to_string(StartCoins));
    const engine::Image store = shoot("quillory-store");
    // The rows are light cards on the purple backdrop; the first row's buy button is green.
    const glm::ivec3 card = pixel(store, 0.35f, 0.24f);
    EXPECT_GT(card.x + card.y + card.z, 650);
    ExpectStoreLaidOut(store);

    IAPProductController* row = Row("com.tessivane.gp499");
    ASSERT_NE(row, nullptr);
    Click(row->object().find("BuyButton"));
    // The grant is stored at once; the panel fades in over 0.5 s, then the item counts up.
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), StartCoins + 800);
    ASSERT_TRUE(Store()->confirmPanel()->activeSelf());
    EXPECT_TRUE(Store()->ShownPurchasedItems().empty());
    frames(31);
    ASSERT_EQ(Store()->ShownPurchasedItems().size(), 1u);
    EXPECT_EQ(RewardedSounds(), 0);
    EXPECT_FALSE(Store()->confirmButton()->activeSelf());
    frames(12);
    EXPECT_EQ(RewardedSounds(), 1);
    ASSERT_TRUE(Store()->confirmButton()->activeSelf());
    EXPECT_EQ(Store()->ShownPurchasedItems()[0]->amountText()->text, "+800");
    frames(12);
    const engine::Image celebrated = shoot("quillory-store-celebration");
    // The item and the collect button lie inside the celebration's card on the screen, apart.
    EXPECT_TRUE(engine::testing::OnScreen(*Store()->confirmPanel(), celebrated));
    EXPECT_TRUE(engine::testing::OnScreen(*Store()->confirmButton(), celebrated));
    EXPECT_TRUE(
        engine::testing::Inside(Store()->ShownPurchasedItems()[0]->object(), *Store()->confirmPanel()));
    EXPECT_TRUE(
        engine::testing::Apart(Store()->ShownPurchasedItems()[0]->object(), *Store()->confirmButton()));
    EXPECT_TRUE(engine::testing::TextFits(*Store()->ShownPurchasedItems()[0]->amountText()));

    Click(Store()->confirmButton());
    EXPECT_FALSE(Store()->confirmPanel()->activeSelf());
    EXPECT_EQ(Store()->totalCoinsText()->text, std::to_string(StartCoins + 800));

    // A reward celebration from another source shows every reward item with its picture.
    ASSERT_TRUE(Store()->OnClaimRewards({{1, 500}, {2, 1}, {3, 2}, {4, 1}, {5, 3}, {6, 1}}, false));
    frames(31 + 6 * 12 + 14);
    EXPECT_EQ(Store()->ShownPurchasedItems().size(), 6u);
    shoot("quillory-store-rewards");
    // Every reward item lies inside the celebration's card, none over another, all above its button.
    {
        engine::testing::PlayerInput player(*app, world);
        const glm::vec4 panel = player.windowRectOf(*Store()->confirmPanel());
        const glm::vec4 button = player.windowRectOf(*Store()->confirmButton());
        std::vector<glm::vec4> placed;
        for (const auto* item : Store()->ShownPurchasedItems()) {
            const glm::vec4 r = player.windowRectOf(item->object());
            EXPECT_GE(r.x, panel.x - 1.0f);
            EXPECT_LE(r.z, panel.z + 1.0f);
            EXPECT_GE(r.y, panel.y - 1.0f);
            EXPECT_LE(r.w, button.y + 1.0f) << "a reward item runs into the button";
            for (const glm::vec4& o : placed)
                EXPECT_FALSE(r.x < o.z - 1.0f && o.x < r.z - 1.0f && r.y < o.w - 1.0f && o.y < r.w - 1.0f)
                    << "two reward items overlap";
            placed.push_back(r);
        }
    }
    Click(Store()->confirmButton());
    Click(Store()->object().find("TopPanel/CloseButton"));
    frames(50);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::HOME_VIEW);
    const engine::Image home = shoot("quillory-home-shop");
    // Home's buttons, the shop among them, lie on the screen and none over another.
    const engine::Object& homeView = ViewManager::Instance()->HomeViewController()->object();
    ASSERT_NE(homeView.find("BottomPanel/ShopButton"), nullptr);
    EXPECT_TRUE(engine::testing::OnScreen(*homeView.find("BottomPanel/ShopButton"), home));
    EXPECT_TRUE(engine::testing::ControlsOnScreenApart(homeView, home));
    EXPECT_EQ(ViewManager::Instance()->HomeViewController()->totalCoinsText()->text,
              std::to_string(StartCoins + 800));
    PlayerDataHandler::ResetCaches();
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), StartCoins + 800);
}

// The wheel over the rows scrolls them until the last row shows whole inside the list; the way
// back up shows the first again. A row's buy button then still takes a press where it is drawn.
TEST_F(StoreScreensTest, TheWheelScrollsTheRowsUnderThePointer) {
    OpenStoreFromHome();
    engine::testing::PlayerInput player(*app, world);
    engine::Object* scroll = Store()->object().find("ProductScroll");
    ASSERT_NE(scroll, nullptr);
    auto* view = scroll->getComponent<engine::ui::ScrollView>();
    ASSERT_NE(view, nullptr);
    const auto& rows = Store()->listIAPProductController();
    ASSERT_EQ(rows.size(), 9u);
    const glm::vec4 list = player.windowRectOf(view->viewport()->object());
    auto inside = [&](const IAPProductController* row) {
        const glm::vec4 r = player.windowRectOf(row->object());
        return r.y >= list.y - 1.0f && r.w <= list.w + 1.0f;
    };
    ASSERT_TRUE(inside(rows.front().get()));
    ASSERT_FALSE(inside(rows.back().get())) << "nine rows are taller than the list";
    const glm::vec2 over = player.centreOf(view->viewport()->object());
    for (int i = 0; i < 40 && !inside(rows.back().get()); ++i)
        player.scroll(over, -1);
    EXPECT_TRUE(inside(rows.back().get())) << "the wheel never showed the last row";
    EXPECT_FALSE(inside(rows.front().get()));
    const engine::Image bottom = shoot("quillory-store-scrolled");
    // The last row's buy button is drawn where its rectangle now is: green beside its price.
    const glm::vec4 buy = player.windowRectOf(*rows.back()->object().find("BuyButton"));
    const glm::ivec3 green = pixel(bottom, (buy.x + 8.0f) / static_cast<float>(player.windowSize().x - 1),
                                   (buy.y + buy.w) * 0.5f / static_cast<float>(player.windowSize().y - 1));
    EXPECT_GT(green.y, green.x + 60) << "the buy button of the last row";
    EXPECT_GT(green.y, green.z + 60) << "the buy button of the last row";

    for (int i = 0; i < 40 && !inside(rows.front().get()); ++i)
        player.scroll(over, 1);
    EXPECT_TRUE(inside(rows.front().get()));
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1.0f, 1e-3f);
    // The wheel outside the list scrolls nothing.
    player.scroll({list.x + 4.0f, list.y - 30.0f}, -3);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1.0f, 1e-3f);
}

TEST_F(StoreScreensTest, WithTheSwitchOffAPressGrantsNothingAndShowsTheTip) {
    OpenStoreFromHome();
    // Without an online flow the row could only grant locally, which the switch forbids.
    online::GoogleSdkRuntime::SetBootstrapFlow(nullptr);
    Click(Row("com.tessivane.gp499")->object().find("BuyButton"));
    frames(10);
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), StartCoins);
    EXPECT_FALSE(Store()->confirmPanel()->activeSelf());
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "IAPProductController: purchase refused"));
    EXPECT_TRUE(log.contains("OnlineToast: Purchase could not be started. Please try again."));
    engine::Object* toast = world.find(online::OnlineToast::CanvasName);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->childCount(), 1u);
    const engine::Image tip = shoot("quillory-store-tip");
    // The tip lies on the screen with its text inside it, fitting, and leaves the way out and every
    // row's buy button uncovered.
    const engine::Object* panel = toast->child(0);
    EXPECT_TRUE(engine::testing::OnScreen(*panel, tip));
    ASSERT_NE(panel->find("Message"), nullptr);
    EXPECT_TRUE(engine::testing::Inside(*panel->find("Message"), *panel));
    EXPECT_TRUE(engine::testing::TextFits(*panel->find("Message")->getComponent<engine::ui::Label>()));
    ASSERT_NE(Store()->object().find("TopPanel/CloseButton"), nullptr);
    EXPECT_TRUE(engine::testing::Apart(*panel, *Store()->object().find("TopPanel/CloseButton")));
    const engine::Object* card = panel->find("Card");
    ASSERT_NE(card, nullptr);
    for (const auto& row : Store()->listIAPProductController()) {
        ASSERT_TRUE(row);
        ASSERT_NE(row->object().find("BuyButton"), nullptr);
        EXPECT_TRUE(engine::testing::Apart(*card, *row->object().find("BuyButton")))
            << row->product()->productID;
    }
    frames(121);
    EXPECT_EQ(toast->childCount(), 0u);
    EXPECT_EQ(RewardedSounds(), 0);
}

TEST_F(StoreScreensTest, TheEndGameShopButtonOpensTheStoreAndItsCloseReturnsHome) {
    world.scenes().loadScene(GameSetup::IngameScene);
    frames(20);
    ASSERT_NE(IngameManager::Instance(), nullptr);
    ViewManager::Instance()->OnShowView(ViewType::ENDGAME_VIEW);
    frames(46);
    const engine::Image endGame = shoot("quillory-endgame-shop");
    // The end-game view's buttons, the shop among them, lie on the screen and none over another.
    const engine::Object& endView = ViewManager::Instance()->EndGameViewController()->object();
    ASSERT_NE(endView.find("ButtonsPanel/ShopButton"), nullptr);
    EXPECT_TRUE(engine::testing::OnScreen(*endView.find("ButtonsPanel/ShopButton"), endGame));
    EXPECT_TRUE(engine::testing::ControlsOnScreenApart(endView, endGame));
    Click(ViewManager::Instance()->EndGameViewController()->object().find("ButtonsPanel/ShopButton"));
    frames(46);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::IAP_VIEW);
    EXPECT_EQ(Store()->listIAPProductController().size(), 9u);
    const engine::Image fromEnd = shoot("quillory-endgame-store");
    const glm::ivec3 card = pixel(fromEnd, 0.35f, 0.24f);
    EXPECT_GT(card.x + card.y + card.z, 650);
    ExpectStoreLaidOut(fromEnd);
    // During a level the close button goes home through the loading scene.
    Click(Store()->object().find("TopPanel/CloseButton"));
    for (int i = 0; i < 300 && (world.scenes().activeScene() != GameSetup::HomeScene ||
                                ViewManager::Instance()->ActiveViewType() != ViewType::HOME_VIEW);
         ++i)
        frame();
    EXPECT_EQ(world.scenes().activeScene(), GameSetup::HomeScene);
    EXPECT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::HOME_VIEW);
}

}  // namespace
}  // namespace Quillory
