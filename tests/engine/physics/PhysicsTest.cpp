#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "support/SteppedWorld.h"

using namespace engine;

namespace {
class PhysicsTest : public ::testing::Test {
  protected:
    Object* box(const char* name, glm::vec3 at, glm::vec3 size = glm::vec3(1.0f)) {
        Object* o = sw->createObject(name);
        o->setPosition(at);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    engine::testing::SteppedWorld sw;
    const Ray down{{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
};
}  // namespace

TEST_F(PhysicsTest, RaycastFindsTheFirstColliderAlongTheRay) {
    box("low", {0, 0, 0});
    Object* high = box("high", {0, 3, 0});
    auto hit = physics::raycast(sw.world(), down, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->object(), high);
    EXPECT_FLOAT_EQ(hit->distance, 6.5f);
    EXPECT_FLOAT_EQ(hit->point.y, 3.5f);
}

TEST_F(PhysicsTest, MissesBeyondReachBehindOrWhenInactive) {
    Object* b = box("b", {0, 0, 0});
    EXPECT_FALSE(physics::raycast(sw.world(), down, 9.0f));
    EXPECT_FALSE(physics::raycast(sw.world(), Ray{{0, 10, 0}, {0, 1, 0}}, 100.0f));
    b->setActive(false);
    EXPECT_FALSE(physics::raycast(sw.world(), down, 100.0f));
    b->setActive(true);
    b->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(physics::raycast(sw.world(), down, 100.0f));
}

TEST_F(PhysicsTest, SphereCastHitsWhatAThinRayMisses) {
    box("b", {0.5f, 0, 0}, glm::vec3(0.5f));  // spans x 0.25 .. 0.75
    EXPECT_FALSE(physics::raycast(sw.world(), down, 100.0f));
    auto hit = physics::sphereCast(sw.world(), down, 0.3f, 100.0f);
    ASSERT_TRUE(hit);
    // The sphere meets the box's top edge at x = 0.25, y = 0.25: 0.3 away from its centre on the ray.
    EXPECT_NEAR(hit->distance, 10.0f - 0.25f - std::sqrt(0.3f * 0.3f - 0.25f * 0.25f), 1e-3f);
    // Straight above a face it meets the face itself.
    auto face = physics::sphereCast(sw.world(), Ray{{0.5f, 10, 0}, {0, -1, 0}}, 0.3f, 100.0f);
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->distance, 10.0f - 0.25f - 0.3f, 1e-3f);
}

TEST_F(PhysicsTest, SphereCastsRoundTheCornersOfBoxes) {
    // A sphere passing diagonally by a box corner misses though it crosses the grown square box.
    box("b", {0, 0, 0}, glm::vec3(1.0f));
    const float off = 0.5f + 0.25f;  // inside the square grown box on x and z, 0.35 from the edge
    EXPECT_FALSE(physics::sphereCast(sw.world(), Ray{{off, 10, off}, {0, -1, 0}}, 0.3f, 100.0f));
    EXPECT_TRUE(physics::sphereCast(sw.world(), Ray{{off, 10, off}, {0, -1, 0}}, 0.36f, 100.0f));
    // A sphere that starts touching the box is hit at once.
    auto inside = physics::sphereCast(sw.world(), Ray{{0, 0.6f, 0}, {0, 1, 0}}, 0.3f, 100.0f);
    ASSERT_TRUE(inside);
    EXPECT_FLOAT_EQ(inside->distance, 0.0f);
}

TEST_F(PhysicsTest, CollidersFollowRotationAndScale) {
    Object* o = sw->createObject("long");
    o->setEulerAngles({0, 90, 0});  // the box's length (local z) now runs along world x
    o->setLocalScale({1, 1, 2});
    o->addComponent<BoxCollider>()->size = {0.2f, 0.2f, 2.0f};
    EXPECT_TRUE(physics::raycast(sw.world(), Ray{{1.8f, 10, 0}, {0, -1, 0}}, 100.0f));
    EXPECT_FALSE(physics::raycast(sw.world(), Ray{{0, 10, 1.0f}, {0, -1, 0}}, 100.0f));

    Object* s = sw->createObject("ball");
    s->setPosition({5, 0, 0});
    s->addComponent<SphereCollider>()->radius = 0.5f;
    auto hit = physics::raycast(sw.world(), Ray{{5, 10, 0}, {0, -1, 0}}, 100.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
}
