#include <gtest/gtest.h>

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
    EXPECT_NEAR(hit->distance, 10.0f - 0.25f - 0.3f, 1e-4f);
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
