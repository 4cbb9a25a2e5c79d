// Two floating messages over the home view, drawn in a real window: each floats in a gap of the
// screen, clear of its texts and buttons and of the other.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/support/ScreenLayout.h"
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

TEST_F(OnlineToastScreenshotTest, TwoToastsFloatInTheHomeViewsGaps) {
    frames(90);
    ASSERT_EQ(Quillory::ViewManager::Instance()->ActiveViewType(), Quillory::ViewType::HOME_VIEW);
    const engine::Image home = shoot("quillory-home-before-toasts");

    TopLayerView::FloatingText("purchase_start_failed");
    frames(20);
    TopLayerView::FloatingTextRaw("Redeemed successfully: 50 coins, 1 hammer");
    frames(5);
    const engine::Image toasts = shoot("quillory-online-toasts");

    // Neither covers a text or a button of the home view, nor the other one.
    for (const std::string& fault : Quillory::testing::LayoutFaults(world, "toasts", false))
        ADD_FAILURE() << fault;
    engine::Object* canvas = world.find(OnlineToast::CanvasName);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->childCount(), 2u);
    const glm::vec4 a = engine::ui::UiRect::frameOf(*canvas->child(0)).screenBounds();
    const glm::vec4 b = engine::ui::UiRect::frameOf(*canvas->child(1)).screenBounds();
    EXPECT_TRUE(a.w <= b.y || b.w <= a.y) << "one above the other";
    // Each is its dark rounded card (its padding left of the text) with white text on it.
    for (engine::Object* panel : canvas->children()) {
        const glm::vec4 r = engine::ui::UiRect::frameOf(*panel).screenBounds();
        const float w = static_cast<float>(toasts.width - 1), h = static_cast<float>(toasts.height - 1);
        const glm::ivec3 card = pixel(toasts, (r.x + 0.04f * (r.z - r.x)) / w, 1.0f - (r.y + r.w) * 0.5f / h);
        EXPECT_LT(card.x, 60);
        EXPECT_LT(card.y, 70);
        EXPECT_LT(card.z, 90);
        int white = 0;
        for (int row = 0; row < 12; ++row)
            for (int i = 0; i < 200; ++i) {
                const float x = r.x + (r.z - r.x) * (0.1f + 0.8f * static_cast<float>(i) / 200.0f);
                const float y = r.y + (r.w - r.y) * (0.2f + 0.05f * static_cast<float>(row));
                const glm::ivec3 p = pixel(toasts, x / w, 1.0f - y / h);
                white += p.x > 200 && p.y > 200 && p.z > 200;
            }
        EXPECT_GT(white, 3) << "the message is drawn";
        // On the screen with its message inside it, fitting, over none of the home view's buttons,
        // its face drawn at its left edge, unlike what the home view shows there.
        EXPECT_TRUE(engine::testing::OnScreen(*panel, toasts));
        const engine::Object* message = panel->find("Message");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(engine::testing::Inside(*message, *panel));
        EXPECT_TRUE(engine::testing::TextFits(*message->getComponent<engine::ui::Label>()));
        const Quillory::BaseViewController* current =
            Quillory::ViewManager::Instance()->CurrentViewController();
        ASSERT_NE(current, nullptr);
        for (const engine::ui::Button* button :
             current->object().getComponentsInChildren<engine::ui::Button>())
            EXPECT_TRUE(engine::testing::Apart(*panel, button->object())) << "a message covers a button";
        EXPECT_TRUE(engine::testing::Differ(engine::testing::ColourAt(toasts, *panel, {0.04f, 0.5f}),
                                            engine::testing::ColourAt(home, *panel, {0.04f, 0.5f})))
            << "the panel is drawn over the home view";
    }

    // Both leave after their 2 seconds, and the home view is as it was.
    frames(2 * 60 + 10);
    const engine::Image gone = shoot("quillory-online-toasts-gone");
    EXPECT_EQ(canvas->childCount(), 0u);
    auto near = [](glm::ivec3 p, glm::ivec3 q) {
        return glm::all(glm::lessThan(glm::abs(p - q), glm::ivec3(16)));
    };
    for (float y : {0.3f, 0.45f, 0.7f})
        EXPECT_TRUE(near(pixel(gone, 0.16f, y), pixel(home, 0.16f, y))) << y;
}

}  // namespace
}  // namespace online
