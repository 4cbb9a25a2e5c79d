// Two floating messages stacked over the home view, drawn in a real window.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/ViewManager.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/TopLayerView.h"

namespace online {
namespace {

class OnlineToastScreenshotTest : public engine::testing::DesktopFixture {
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
    }
    void TearDown() override {
        Quillory::PlayerDataHandler::ResetCaches();
        Quillory::InputManager::Reset();
        DesktopFixture::TearDown();
    }
};

TEST_F(OnlineToastScreenshotTest, TwoStackedToastsOverTheHomeView) {
    frames(90);
    ASSERT_EQ(Quillory::ViewManager::Instance()->ActiveViewType(), Quillory::ViewType::HOME_VIEW);
    const engine::Image home = shoot("quillory-home-before-toasts");

    TopLayerView::FloatingText("purchase_start_failed");
    frames(20);
    TopLayerView::FloatingTextRaw("Redeemed successfully: 50 coins, 1 hammer");
    frames(5);
    const engine::Image toasts = shoot("quillory-online-toasts");

    // Both messages wrap to the widest panel (780 of 1080), centred at 65 % of the height (35 % from
    // the top): its dark blue fills the padding left of the text, and white text is on its two lines.
    const glm::ivec3 panel = pixel(toasts, 0.16f, 0.35f);
    EXPECT_LT(panel.x, 60);
    EXPECT_LT(panel.y, 70);
    EXPECT_LT(panel.z, 90);
    EXPECT_GT(panel.z, panel.x);
    int white = 0;
    for (int row = 0; row < 12; ++row)
        for (int i = 0; i < 200; ++i) {
            const glm::ivec3 p = pixel(toasts, 0.25f + 0.5f * static_cast<float>(i) / 200.0f,
                                       0.32f + 0.005f * static_cast<float>(row));
            white += p.x > 200 && p.y > 200 && p.z > 200;
        }
    EXPECT_GT(white, 3) << "the message is drawn";
    // Far from the panels the home view is untouched.
    auto near = [](glm::ivec3 a, glm::ivec3 b) {
        return glm::all(glm::lessThan(glm::abs(a - b), glm::ivec3(16)));
    };
    EXPECT_TRUE(near(pixel(home, 0.5f, 0.58f), pixel(toasts, 0.5f, 0.58f)));
    // Each panel lies on the screen with its message inside it, fitting, and over none of the home
    // view's buttons; its face is drawn at its left edge, unlike what the home view shows there.
    engine::Object* layer = world.find(OnlineToast::CanvasName);
    ASSERT_NE(layer, nullptr);
    std::vector<const engine::Object*> panels;
    for (const engine::Object* child : layer->children())
        if (child->name() == OnlineToast::PanelName && child->activeInHierarchy())
            panels.push_back(child);
    ASSERT_EQ(panels.size(), 2u);
    const Quillory::BaseViewController* current = Quillory::ViewManager::Instance()->CurrentViewController();
    ASSERT_NE(current, nullptr);
    const engine::Object* homeView = &current->object();
    for (const engine::Object* floating : panels) {
        EXPECT_TRUE(engine::testing::OnScreen(*floating, toasts));
        const engine::Object* message = floating->find("Message");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(engine::testing::Inside(*message, *floating));
        EXPECT_TRUE(engine::testing::TextFits(*message->getComponent<engine::ui::Label>()));
        for (const engine::ui::Button* button : homeView->getComponentsInChildren<engine::ui::Button>())
            EXPECT_TRUE(engine::testing::Apart(*floating, button->object())) << "a message covers a button";
        EXPECT_TRUE(engine::testing::Differ(engine::testing::ColourAt(toasts, *floating, {0.02f, 0.5f}),
                                            engine::testing::ColourAt(home, *floating, {0.02f, 0.5f})))
            << "the panel is drawn over the home view";
    }

    // Both leave after their 2 seconds.
    frames(2 * 60 + 10);
    const engine::Image gone = shoot("quillory-online-toasts-gone");
    EXPECT_TRUE(near(pixel(gone, 0.16f, 0.35f), pixel(home, 0.16f, 0.35f)));
}

}  // namespace
}  // namespace online
