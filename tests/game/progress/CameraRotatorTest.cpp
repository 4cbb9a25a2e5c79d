/*
 * Lets a tilted node turn on a stepped clock and reads its Euler angles after one second and again
 * after a whole turn.
 */
#include "game/progress/CameraRotator.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

TEST(CameraRotatorTest, TurnsTenDegreesPerSecondTheNegativeWayAboutTheVertical) {
    engine::testing::SteppedWorld world(1.0 / 16.0);
    engine::Object* node = world->createObject("Backdrop");
    node->setEulerAngles({30.0f, 0.0f, 0.0f});
    node->addComponent<CameraRotator>();

    // Ten degrees the negative way is -10, which reads back as 350.
    world.seconds(1.0);
    const glm::vec3 e = node->eulerAngles();
    EXPECT_NEAR(e.x, 30.0f, 1e-3f);  // the tilt is kept
    EXPECT_NEAR(e.y, 350.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);

    // 36 s at 10 degrees per second make 360.
    world.seconds(36.0);
    EXPECT_NEAR(node->eulerAngles().y, 350.0f, 1e-2f);  // a full turn later, the same heading
}

}  // namespace
}  // namespace Quillory
