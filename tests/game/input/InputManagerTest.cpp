/*
 * Drives the static InputManager with a scripted pointer in a stepped world and checks the button
 * edges, UI hits, touches and plane positions it reports. A test sets the pointer, calls Update()
 * where it needs button state, then reads the result. Button edges come from comparing two
 * Update() calls, while the UI, touch and world position queries work without one. The manager's
 * state is static, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/input/ScriptedPointer.h"
#include "engine/input/UiRaycaster.h"
#include "engine/render/Camera.h"
#include "game/input/InputManager.h"
#include "support/SteppedWorld.h"

using namespace engine;
using Quillory::InputManager;

namespace {

// UI that covers the lower-left 100 x 100 pixels.
class CornerUi : public UiRaycaster {
  public:
    explicit CornerUi(Object* element) : element_(element) {}
    std::vector<Object*> raycastAll(glm::vec2 p) override {
        // The bounds are strict: (50, 50) and (60, 60) hit the element, while an x or y of exactly
        // 100 misses.
        if (p.x < 100 && p.y < 100)
            return {element_};
        return {};
    }

  private:
    Object* element_;
};

class InputManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InputManager::Reset();
        pointer = &static_cast<ScriptedPointer&>(sw->services().get<PointerDevice>());
    }
    void TearDown() override { InputManager::Reset(); }
    // Angles are in degrees: an x angle of 90 looks straight down and -90 straight up.
    Camera* cameraAt(glm::vec3 pos, glm::vec3 euler) {
        Object* o = sw->createObject("Camera");
        o->setPosition(pos);
        o->setEulerAngles(euler);
        return o->addComponent<Camera>();
    }
    void installUi() {
        // The comma operator finishes the assignment before the next expression runs, so CornerUi
        // receives the new button and not null.
        uiElement = sw->createObject("Button"),
        sw->services().set<UiRaycaster>(std::make_unique<CornerUi>(uiElement));
    }

    engine::testing::SteppedWorld sw;
    ScriptedPointer* pointer = nullptr;
    Object* uiElement = nullptr;
};

}  // namespace

TEST_F(InputManagerTest, PressAndHoldGiveOneDownAndOneUpEdge) {
    pointer->press({300, 300});
    int downs = 0, holds = 0, ups = 0;
    for (int i = 0; i < 4; ++i) {
        InputManager::Update();
        downs += InputManager::GetMouseButtonDown(false);
        holds += InputManager::GetMouseButton(false);
        // Counted during the hold as well, so an up edge that came too early would push the total
        // past one.
        ups += InputManager::GetMouseButtonUp(false);
    }
    pointer->release();
    for (int i = 0; i < 3; ++i) {
        InputManager::Update();
        ups += InputManager::GetMouseButtonUp(false);
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(holds, 4);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(InputManager::isInitialized);
    EXPECT_TRUE(pointer->multiTouchEnabled());
}

TEST_F(InputManagerTest, EdgesReferToUpdateCallsNotFrames) {
    pointer->press({300, 300});
    InputManager::Update();
    sw.frames(5);
    pointer->release();
    // The release is five frames old when Update() runs next, yet the up edge still shows because
    // the comparison is with the previous Update() call.
    sw.frames(5);
    InputManager::Update();
    EXPECT_TRUE(InputManager::GetMouseButtonUp(false));
}

TEST_F(InputManagerTest, UiChecksFilterEdgesOverUi) {
    installUi();
    pointer->press({50, 50});
    InputManager::Update();
    // Passing true drops an edge over UI. Reading does not use the edge up, so the unfiltered call
    // after it still sees the same press.
    EXPECT_FALSE(InputManager::GetMouseButtonDown(true));
    EXPECT_TRUE(InputManager::GetMouseButtonDown(false));
    EXPECT_TRUE(InputManager::IsPointerOverUI());
    EXPECT_EQ(InputManager::GetCurrentUIObject(), uiElement);
    EXPECT_TRUE(InputManager::IsTouchingUIObject(uiElement));
    EXPECT_FALSE(InputManager::IsTouchingUIObject(nullptr));
    // No Update() follows this move, so the UI queries must look at the pointer's present place.
    pointer->moveTo({400, 400});
    EXPECT_FALSE(InputManager::IsPointerOverUI());
    EXPECT_EQ(InputManager::GetCurrentUIObject(), nullptr);
}

TEST_F(InputManagerTest, WithoutAnEventSystemNothingIsOverUi) {
    pointer->press({50, 50});
    pointer->setTouches({{1, {50, 50}, TouchPhase::Began}});
    EXPECT_FALSE(InputManager::IsPointerOverUI());
    EXPECT_FALSE(InputManager::IsAnyTouchOverUI());
    EXPECT_FALSE(InputManager::IsTouchOverUI(0));
    EXPECT_TRUE(InputManager::GetAllTouchedUIObjects().empty());
}

TEST_F(InputManagerTest, WithoutAPointerDeviceEverythingReadsAsRest) {
    // Pressed away from the origin first, so that the zeros below come from the device being
    // absent.
    pointer->press({10, 20});
    pointer->setPresent(false);
    InputManager::Update();
    EXPECT_FALSE(InputManager::isPressed);
    EXPECT_EQ(InputManager::GetMousePosition(), glm::vec2(0.0f));
    EXPECT_EQ(InputManager::GetPointerDelta(), glm::vec2(0.0f));
}

TEST_F(InputManagerTest, TouchLookupsOutOfRangeGiveRestValues) {
    installUi();
    // Lookups go by position in this list, not by touch id: index 1 is the touch with id 2 at
    // (400, 400).
    pointer->setTouches({{1, {50, 50}, TouchPhase::Began},
                         {2, {400, 400}, TouchPhase::Moved},
                         {3, {60, 60}, TouchPhase::Stationary}});
    EXPECT_EQ(InputManager::GetTouchCount(), 3);
    EXPECT_EQ(InputManager::GetTouchPosition(1), glm::vec2(400, 400));
    EXPECT_EQ(InputManager::GetTouchPosition(5), glm::vec2(0.0f));
    EXPECT_EQ(InputManager::GetTouchPosition(-1), glm::vec2(0.0f));
    EXPECT_EQ(InputManager::GetTouchPhase(1), TouchPhase::Moved);
    EXPECT_EQ(InputManager::GetTouchPhase(5), TouchPhase::None);
    EXPECT_TRUE(InputManager::IsTouchOverUI(0));
    EXPECT_FALSE(InputManager::IsTouchOverUI(1));
    EXPECT_FALSE(InputManager::IsTouchOverUI(5));
    EXPECT_TRUE(InputManager::IsAnyTouchOverUI());
    EXPECT_EQ(InputManager::GetAllTouchedUIObjects(), std::vector<Object*>{uiElement});  // listed once
    EXPECT_EQ(InputManager::GetTouchWorldPosition(5, 1.0f), glm::vec3(0.0f));
}

TEST_F(InputManagerTest, WorldPositionProjectsOntoThePlane) {
    // Looking straight down from y = 10: the screen centre lands right below the camera.
    cameraAt({2, 10, 3}, {90, 0, 0});
    pointer->moveTo({270, 480});
    // The argument is the height of the horizontal plane, so the ray falls 9 units, from y = 10 to
    // y = 1.
    const glm::vec3 p = InputManager::GetWorldPosition(1.0f);
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    EXPECT_NEAR(p.z, 3.0f, 1e-3f);
    // Right on screen is +x in the world.
    pointer->moveTo({500, 480});
    EXPECT_GT(InputManager::GetWorldPosition(1.0f).x, 2.5f);
}

TEST_F(InputManagerTest, NoHitGivesTheOrigin) {
    pointer->moveTo({270, 480});
    EXPECT_EQ(InputManager::GetWorldPosition(1.0f), glm::vec3(0.0f));  // no camera
    // Its height equals the plane's, so the ray runs within the plane and has no single crossing
    // point.
    Camera* level = cameraAt({0, 1, -5}, {0, 0, 0});                   // looking horizontally along +z
    EXPECT_EQ(InputManager::GetWorldPosition(1.0f, level), glm::vec3(0.0f));
    Camera* up = cameraAt({0, 5, 0}, {-90, 0, 0});  // plane below, camera looks up
    EXPECT_EQ(InputManager::GetWorldPosition(1.0f, up), glm::vec3(0.0f));
}

TEST_F(InputManagerTest, PointerDeltaIsTheMovementSinceThePreviousFrame) {
    sw->addFrameHook(pointer);
    pointer->moveTo({10, 10});
    sw.frame();
    pointer->moveTo({25, 5});
    // The difference to the position at the last frame: (25 - 10, 5 - 10).
    EXPECT_EQ(InputManager::GetPointerDelta(), glm::vec2(15, -5));
    sw.frame();
    EXPECT_EQ(InputManager::GetPointerDelta(), glm::vec2(0.0f));
}
