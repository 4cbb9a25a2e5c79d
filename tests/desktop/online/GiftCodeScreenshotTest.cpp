// The gift-code dialog opened from the home view's button, drawn in a real window, the code typed
// into its field with the keyboard, and its success message after a claim the stand-in flow accepts.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "desktop/DesktopFixture.h"
#include "desktop/PlayerInput.h"
#include "desktop/ScreenFacts.h"
#include "engine/core/Log.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/ViewManager.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/ui/OnlineToast.h"

namespace online {
namespace {

class GiftCodeScreenshotTest : public engine::testing::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        Quillory::InputManager::Reset();
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        Quillory::PlayerDataHandler::SetStore(nullptr);
        Quillory::PlayerDataHandler::SaveData(Quillory::PlayerDataHandler::FirstRunData(500));
        Quillory::GameSetup::Install(world);
        auto& backend = GiftCodeRedeemService::CurrentBackend();
        backend.redeemDetailed = [this](const std::string& code, GiftCodeRedeemService::RedeemCallback cb) {
            redeemed.push_back(code);
            RedeemResponseData data;
            data.reward = Json::parse(R"({"rewards":{"coins":250,"hammer":2}})");
            cb(ServiceResult<RedeemResponseData>::Ok(data, 200, ""));
            return true;
        };
        backend.saveCloudSaveNow = [](std::string_view) {};
    }
    void TearDown() override {
        GiftCodeView::CloseView();
        GiftCodeRedeemService::CurrentBackend() = {};
        Quillory::PlayerDataHandler::ResetCaches();
        Quillory::InputManager::Reset();
        DesktopFixture::TearDown();
    }
    std::vector<std::string> redeemed;  // the codes the flow sent, in order
    static glm::ivec3 colourAt(const engine::Image& img, const engine::Object& o, glm::vec2 fraction) {
        const auto c = engine::ui::UiRect::frameOf(o).screenCorners();
        const glm::vec2 p = c[0] + (c[2] - c[0]) * fraction;
        return pixel(img, p.x / static_cast<float>(img.width - 1),
                     1.0f - p.y / static_cast<float>(img.height - 1));
    }
};

// Each channel may differ by up to 14, so an expected 0x26 (38) accepts 24 to 52.
void expectNear(glm::ivec3 actual, glm::ivec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 14) << what;
    EXPECT_NEAR(actual.y, expected.y, 14) << what;
    EXPECT_NEAR(actual.z, expected.z, 14) << what;
}

TEST_F(GiftCodeScreenshotTest, TheDialogFromTheHomeViewAndItsSuccessMessage) {
    if (NoDisplay())
        return;
    frames(90);
    ASSERT_EQ(Quillory::ViewManager::Instance()->ActiveViewType(), Quillory::ViewType::HOME_VIEW);
    engine::Object* entry = world.find("Canvas/HomeView/BottomPanel/GiftCodeButton");
    if (!entry)
        for (engine::Object* root : world.roots())
            if (!entry)
                entry = root->find("HomeView/BottomPanel/GiftCodeButton");
    ASSERT_NE(entry, nullptr) << "the home view carries the gift-code button";
    engine::testing::PlayerInput player(*app, world);
    player.tap(*entry);
    frames(10);
    GiftCodeView* view = GiftCodeView::Instance();
    ASSERT_NE(view, nullptr);
    const engine::Image empty = shoot("quillory-gift-code-dialog-empty");
    const engine::Object* card = view->object().find("OpenAnim");
    ASSERT_NE(card, nullptr);
    // The game's dialog: a white card shading to lilac, and a gold claim button.
    expectNear(colourAt(empty, *card, {0.04f, 0.5f}), {0xF7, 0xF4, 0xFF}, "dialog card");
    expectNear(colourAt(empty, view->ClaimButton()->object(), {0.1f, 0.5f}), {0xFA, 0xC8, 0x36},
               "claim button");
    // The card lies on the screen with the field and every button of the dialog inside it, none over
    // another, and each of its texts fits its box.
    EXPECT_TRUE(engine::testing::OnScreen(*card, empty));
    EXPECT_TRUE(engine::testing::Inside(view->Input()->object(), *card));
    EXPECT_TRUE(engine::testing::Inside(view->ClaimButton()->object(), *card));
    EXPECT_TRUE(engine::testing::Apart(view->Input()->object(), view->ClaimButton()->object()));
    EXPECT_TRUE(engine::testing::ControlsOnScreenApart(*card, empty));
    for (const engine::ui::Label* text : card->getComponentsInChildren<engine::ui::Label>()) {
        if (!text->text.empty()) {
            EXPECT_TRUE(engine::testing::TextFits(*text));
        }
    }

    // Typed as a player types: a press on the field, the keys, one mistake taken back.
    player.tap(view->Input()->object());
    player.type("SPRING-20266");
    player.key(SDLK_BACKSPACE);
    frames(5);
    EXPECT_EQ(view->Input()->text(), "SPRING-2026");
    const engine::Image typed = shoot("quillory-gift-code-dialog");
    int ink = 0;
    const engine::Object& box = view->Input()->object();
    for (int i = 0; i < 200; ++i) {
        const glm::ivec3 p = colourAt(typed, box, {0.02f + 0.5f * static_cast<float>(i) / 200.0f, 0.5f});
        ink += p.x < 120 && p.y < 110 && p.z > 80;
    }
    EXPECT_GT(ink, 5) << "the typed code shows in the dialog's dark violet ink";

    engine::log::LogCapture log;
    player.tap(view->ClaimButton()->object());
    frames(5);
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coins x250, Hammer x2"));
    EXPECT_EQ(redeemed, std::vector<std::string>{"SPRING-2026"});
    const engine::Image success = shoot("quillory-gift-code-success");
    // The success message lies on the screen with its text fitting, and covers neither the claim
    // button nor the field.
    engine::Object* layer = world.find(OnlineToast::CanvasName);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->childCount(), 1u);
    const engine::Object& message = *layer->child(0);
    EXPECT_TRUE(engine::testing::OnScreen(message, success));
    ASSERT_NE(message.find("Message"), nullptr);
    EXPECT_TRUE(engine::testing::TextFits(*message.find("Message")->getComponent<engine::ui::Label>()));
    EXPECT_TRUE(engine::testing::Apart(message, view->ClaimButton()->object())) << "the message covers Claim";
    EXPECT_TRUE(engine::testing::Apart(message, view->Input()->object())) << "the message covers the field";
    Quillory::PlayerDataHandler::ResetCaches();
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 750);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetHammerCount(), 3);
    EXPECT_EQ(view->Input()->text(), "");
}

}  // namespace
}  // namespace online
