/*
 * Drives the view controller's move, scale, fade and scene-load routines frame by frame and
 * compares each step with the expected curve. The world advances in fixed frames of 1/16 s, so a
 * duration turns into an exact number of steps. Move, scale and fade-out take their first step
 * inside the call itself, reach the end value on the eighth, and call back one frame later. The
 * routines belong to the view's object and end when it is deactivated.
 */
#include "game/views/BaseViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/UiRect.h"
#include "game/scenes/LoadingManager.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using engine::ui::OpacityGroup;
using engine::ui::UiRect;

// The expected ease-out, written independently of the code under test. The first of eight steps
// gives 1 - 0.875^4, about 0.414, so most of the way is covered early.
float Quart(float f) {
    return 1.0f - std::pow(f - 1.0f, 4.0f);
}

// 1/16 s frames: a 0.5 s animation is exactly eight frames. Routines start after one frame, so the
// frame time is known when their first step runs.
class BaseViewControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = sw->createObject("View")->addComponent<BaseViewController>();
        rect = &engine::ui::rectOf(*sw->createObject("Panel", &view->object()));
        group = rect->object().addComponent<OpacityGroup>();
        sw.frame();
    }

    engine::testing::SteppedWorld sw{1.0 / 16.0};
    BaseViewController* view = nullptr;
    UiRect* rect = nullptr;
    OpacityGroup* group = nullptr;
    int calls = 0;
};

TEST_F(BaseViewControllerTest, MoveEasesOutFromStartToEndThenCallsBack) {
    // Away from both start and end, so the first value read shows that the move begins from its
    // start argument and not from where the panel was.
    rect->anchoredPosition = {5.0f, 5.0f};
    view->MoveRect(rect, {0.0f, 250.0f}, {0.0f, -50.0f}, 0.5f, [this] { ++calls; });
    // The first step has already run inside MoveRect, so this is k = 1: 250 - 300 * 0.414, about
    // 125.9. Seven more frames bring k = 8 and the end value.
    std::vector<float> ys{rect->anchoredPosition.y};
    for (int i = 0; i < 7; ++i) {
        sw.frame();
        ys.push_back(rect->anchoredPosition.y);
    }
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(ys[static_cast<std::size_t>(k - 1)], 250.0f - 300.0f * Quart(k / 8.0f), 1e-3f) << k;
    // The end position is reached, but the callback belongs to the following frame.
    EXPECT_EQ(calls, 0);
    sw.frame();
    EXPECT_EQ(calls, 1);
    sw.frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -50.0f);
}

TEST_F(BaseViewControllerTest, MoveCallsBackAtOnceWhenTheRoundedPositionIsTheEnd) {
    struct Case {
        glm::vec2 current;
        bool atEnd;
    };
    // Rounded to whole units, halves to even: 10.5 -> 10, 11.5 -> 12, -50.4 -> -50.
    const Case cases[] = {{{10.0f, -50.0f}, true},
                          {{10.5f, -50.4f}, true},
                          {{9.6f, -49.5f}, true},
                          {{11.5f, -50.0f}, false},
                          {{10.0f, -50.6f}, false}};
    for (const Case& c : cases) {
        calls = 0;
        rect->anchoredPosition = c.current;
        view->MoveRect(rect, {0.0f, 0.0f}, {10.0f, -50.0f}, 0.5f, [this] { ++calls; });
        if (c.atEnd) {
            EXPECT_EQ(calls, 1) << c.current.x << "," << c.current.y;
            // An early finish does not snap the panel: 10.5 stays 10.5 although the end is 10.
            EXPECT_EQ(rect->anchoredPosition, c.current);
        } else {
            EXPECT_EQ(calls, 0) << c.current.x << "," << c.current.y;
            // Longer than the 0.5 s move, so no animation runs on into the next case.
            sw.seconds(0.6);
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST_F(BaseViewControllerTest, ScaleKeepsTheThirdComponentAtZero) {
    rect->object().setLocalScale({3.0f, 3.0f, 3.0f});
    view->ScaleRect(rect, {0.0f, 0.0f}, {1.0f, 2.0f}, 0.5f, [this] { ++calls; });
    for (int k = 1; k <= 8; ++k) {
        const glm::vec3 s = rect->object().localScale();
        EXPECT_NEAR(s.x, Quart(k / 8.0f), 1e-5f) << k;
        EXPECT_NEAR(s.y, 2.0f * Quart(k / 8.0f), 1e-5f) << k;
        EXPECT_EQ(s.z, 0.0f) << k;
        sw.frame();
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(BaseViewControllerTest, FadeInWaitsItsDelayAndFadeOutStartsOpaque) {
    group->alpha = 0.4f;
    view->FadeInGroup(group, 0.5f, 0.25f, [this] { ++calls; });
    // At 1/16 s a frame, the 0.25 s delay takes four frames; only then does the first step replace
    // 0.4.
    EXPECT_FLOAT_EQ(group->alpha, 0.4f);  // the delay runs first
    sw.frames(4);
    EXPECT_NEAR(group->alpha, Quart(1.0f / 8.0f), 1e-5f);
    sw.frames(8);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);

    // The old alpha must not matter: the first step gives 1 - 0.414, about 0.586, which is
    // possible only when starting from 1.
    group->alpha = 0.2f;
    view->FadeOutGroup(group, 0.5f, [this] { ++calls; });
    EXPECT_NEAR(group->alpha, 1.0f - Quart(1.0f / 8.0f), 1e-5f);
    sw.frames(8);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(group->alpha, 0.0f, 1e-6f);
}

TEST_F(BaseViewControllerTest, ClosingTheViewEndsItsAnimations) {
    view->MoveRect(rect, {0.0f, 0.0f}, {100.0f, 0.0f}, 0.5f, [this] { ++calls; });
    sw.frame();
    const glm::vec2 at = rect->anchoredPosition;
    view->object().setActive(false);
    sw.seconds(1.0);
    // Activating the view again must not resume the move, and its callback is lost for good.
    view->object().setActive(true);
    sw.frame();
    EXPECT_EQ(rect->anchoredPosition, at);
    EXPECT_EQ(calls, 0);
}

TEST_F(BaseViewControllerTest, LoadSceneRecordsTheTargetAndGoesThroughLoading) {
    std::vector<std::string> built;
    for (const char* name : {"Loading", "Level"})
        sw->scenes().registerScene(name, [&built, name](engine::World&) { built.push_back(name); });
    // The target is static and outlives the test, so it is cleared here and again at the end.
    LoadingManager::targetScene.clear();
    view->LoadScene("Level", 0.25f);
    sw.frames(4);
    EXPECT_EQ(LoadingManager::targetScene, "Level");
    EXPECT_TRUE(built.empty());  // the load takes place at the start of the next frame
    sw.frame();
    EXPECT_EQ(built, std::vector<std::string>{"Loading"});
    LoadingManager::targetScene.clear();
}

}  // namespace
}  // namespace Quillory
