#include "game/progress/CameraParentController.h"

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// 1/16 s frames: with the default shake settings the budget lasts exactly six frames.
class CameraParentControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Object* rigObject = world->createObject("CameraParent");
        rigObject->setPosition(origin);
        cameraObject = world->createObject("Main Camera", rigObject);
        cameraObject->setLocalPosition({0.5f, 15.0f, -9.0f});
        cameraObject->addComponent<engine::Camera>();
        rig = rigObject->addComponent<CameraParentController>();
        rig->cameraConfigs = {{6, 10.0f, -5.0f}, {8, 12.0f, -7.0f}, {6, 99.0f, 99.0f}};
    }

    const glm::vec3 origin{1.0f, 2.0f, 3.0f};
    engine::testing::SteppedWorld world{1.0 / 16.0};
    engine::Object* cameraObject = nullptr;
    CameraParentController* rig = nullptr;
};

TEST_F(CameraParentControllerTest, CameraIsPlacedByBoardWidth) {
    ASSERT_EQ(rig->CameraTrans(), cameraObject);
    EXPECT_EQ(rig->MainCamera(), cameraObject->getComponent<engine::Camera>());
    const glm::vec3 configured = cameraObject->position();

    struct Case {
        int width;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {8, {configured.x, 12.0f, -7.0f}},
        {6, {configured.x, 10.0f, -5.0f}},  // the first matching row wins
        {7, {configured.x, 10.0f, -5.0f}},  // no row: the camera stays where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        rig->SetCameraWithLevel(c.width);
        EXPECT_EQ(cameraObject->position(), c.expected);
    }

    auto* other = world->createObject("Rig2")->addComponent<CameraParentController>();
    other->cam = cameraObject->getComponent<engine::Camera>();
    cameraObject->setPosition(configured);
    other->SetCameraWithLevel(8);  // no rows at all
    EXPECT_EQ(cameraObject->position(), configured);
}

// Rows framed per board size and screen: the board's height before a row for every height, then the
// aspect nearest the screen's, a row for any screen last.
TEST_F(CameraParentControllerTest, CameraIsPlacedByBoardSizeAndTheScreensAspect) {
    rig->cameraConfigs = {{5, 1.0f, 0.0f},           {5, 2.0f, 0.0f, 6, 0.45f}, {5, 3.0f, 0.0f, 6, 0.5625f},
                          {5, 4.0f, 0.0f, 6, 0.75f}, {5, 5.0f, 0.0f, 7},        {5, 6.0f, 0.0f, 0, 0.5625f}};
    struct Case {
        int width, height;
        glm::ivec2 screen;
        float y;
    };
    const Case cases[] = {
        {5, 6, {540, 960}, 3.0f},    // 9:16
        {5, 6, {1080, 2400}, 2.0f},  // 9:20
        {5, 6, {1080, 2340}, 2.0f},  // 9:19.5, nearer 9:20 than 9:16
        {5, 6, {1536, 2048}, 4.0f},  // 3:4
        {5, 6, {1200, 960}, 4.0f},   // wider than any row: the widest
        {5, 7, {540, 960}, 5.0f},    // the height's only row, for any screen
        {5, 8, {540, 960}, 6.0f},    // no row of the height: the every-height row nearest the screen
        {5, 0, {540, 960}, 3.0f},    // any height: the nearest aspect of all the width's rows
    };
    engine::Screen& screen = world->services().get<engine::Screen>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " on " << c.screen.x << "x" << c.screen.y);
        screen.width = c.screen.x;
        screen.height = c.screen.y;
        cameraObject->setPosition({0.0f, 0.0f, 0.0f});
        rig->SetCameraWithLevel(c.width, c.height);
        EXPECT_FLOAT_EQ(cameraObject->position().y, c.y);
    }
}

TEST_F(CameraParentControllerTest, ShakeWaitsMovesOnlyInXAndYAndRestoresTheRigExactly) {
    engine::Object& node = rig->object();
    rig->Shake(0.2f);
    world.frames(3);  // 0.1875 s
    EXPECT_EQ(node.position(), origin);

    int shaken = 0;
    for (int i = 0; i < 6; ++i) {
        world.frame();
        const glm::vec3 offset = node.position() - origin;
        EXPECT_EQ(offset.z, 0.0f);
        EXPECT_LE(glm::length(glm::vec2(offset.x, offset.y)), 0.25f + 1e-6f);
        if (offset != glm::vec3(0.0f))
            ++shaken;
    }
    EXPECT_GE(shaken, 5);
    EXPECT_TRUE(rig->Shaking());
    world.frame();
    EXPECT_EQ(node.position(), origin);
    EXPECT_FALSE(rig->Shaking());
}

TEST_F(CameraParentControllerTest, OverlappingOrInterruptedShakesStillEndWhereTheyBegan) {
    engine::Object& node = rig->object();
    rig->Shake(0.0f);
    world.frames(3);
    rig->Shake(0.0f);  // takes over mid-shake
    world.frames(20);
    EXPECT_EQ(node.position(), origin);

    rig->Shake(0.0f);
    world.frames(2);
    node.setActive(false);
    EXPECT_EQ(node.position(), origin);
    node.setActive(true);
    world.frames(10);
    EXPECT_EQ(node.position(), origin);
}

TEST_F(CameraParentControllerTest, SettingsLoadFromAPrefab) {
    const engine::Json props = {{"shakeDuration", 1.0},
                                {"shakeAmount", 0.5},
                                {"cameraConfigs", {{{"gridWidth", 5}, {"camYPos", 9.5}, {"camZPos", -4}}}}};
    std::string error;
    ASSERT_TRUE(rig->loadProperties(props, error)) << error;
    EXPECT_FLOAT_EQ(rig->shakeDuration, 1.0f);
    EXPECT_FLOAT_EQ(rig->shakeAmount, 0.5f);
    EXPECT_FLOAT_EQ(rig->decreaseFactor, 1.5f);
    ASSERT_EQ(rig->cameraConfigs.size(), 1u);
    EXPECT_EQ(rig->cameraConfigs[0].GridWidth(), 5);
    EXPECT_FLOAT_EQ(rig->cameraConfigs[0].CamYPos(), 9.5f);
    EXPECT_FLOAT_EQ(rig->cameraConfigs[0].CamZPos(), -4.0f);

    EXPECT_FALSE(rig->loadProperties({{"cameraConfigs", {{{"gridWidth", "wide"}}}}}, error));
    EXPECT_FALSE(rig->loadProperties({{"shakeAmount", "big"}}, error));
    EXPECT_EQ(rig->cameraConfigs.size(), 1u);  // refused rows are not taken
}

}  // namespace
}  // namespace Quillory
