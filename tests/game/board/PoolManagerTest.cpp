/*
 * Checks the rules by which a pool hands out scene objects. A request returns the first listed
 * object whose own active flag is off; if there is none, the pool builds another and appends it to
 * its list. Handing out does not activate anything, so a caller claims an object by switching it
 * on and gives it back by switching it off. The last two tests cover building from a replaceable
 * template and the single current manager that Instance() returns.
 */
#include <gtest/gtest.h>

#include "game/board/PoolManager.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

class PoolManagerTest : public ::testing::Test {
  protected:
    // Declared before pools, because members are initialised in this order and the initialiser of
    // pools uses world.
    engine::testing::SteppedWorld world;
    PoolManager* pools = world->createObject("Pools")->addComponent<PoolManager>();
};

TEST_F(PoolManagerTest, HandsOutInactiveObjectsAndGrowsOnlyWhenAllAreInUse) {
    CupController* first = pools->GetCupController();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->object().activeSelf());
    EXPECT_EQ(first->object().parent(), nullptr);
    EXPECT_EQ(first->object().position(), glm::vec3(0.0f));
    EXPECT_EQ(pools->GetCupController(), first);  // not activated yet: still free
    EXPECT_EQ(pools->listCupController.Count(), 1u);

    first->object().setActive(true);
    CupController* second = pools->GetCupController();
    EXPECT_NE(second, first);
    second->object().setActive(true);
    CupController* third = pools->GetCupController();
    third->object().setActive(true);
    ASSERT_EQ(pools->listCupController.Count(), 3u);
    EXPECT_EQ(pools->listCupController.Items()[0].get(), first);
    EXPECT_EQ(pools->listCupController.Items()[1].get(), second);
    EXPECT_EQ(pools->listCupController.Items()[2].get(), third);
}

TEST_F(PoolManagerTest, ReusesTheFirstFreeObjectAndNeverShrinks) {
    std::vector<DoorController*> doors;
    for (int i = 0; i < 4; ++i) {
        doors.push_back(pools->GetDoorController());
        doors.back()->object().setActive(true);
        doors.back()->object().setPosition({1.0f, 2.0f, 3.0f});
    }
    doors[2]->object().setActive(false);
    EXPECT_EQ(pools->GetDoorController(), doors[2]);
    // Freeing 3 before 1 tells list order from release order: the pool returns doors[1], the lower
    // index, not the door released first.
    doors[3]->object().setActive(false);
    doors[1]->object().setActive(false);
    EXPECT_EQ(pools->GetDoorController(), doors[1]);  // the first free one in creation order
    // A reused object is handed out as it was left; callers place it again.
    EXPECT_EQ(doors[1]->object().position(), glm::vec3(1.0f, 2.0f, 3.0f));

    for (DoorController* d : doors)
        d->object().setActive(false);
    EXPECT_EQ(pools->listDoorController.Count(), 4u);
    EXPECT_EQ(pools->GetDoorController(), doors[0]);

    // A destroyed object stays listed but is never handed out again.
    doors[0]->object().destroy();
    world.frame();
    EXPECT_EQ(pools->listDoorController.Count(), 4u);
    EXPECT_EQ(pools->GetDoorController(), doors[1]);
}

// A pooled object counts as free by its own active flag, not by whether it is active in the scene.
// Hiding the parent leaves the cup's own flag on, so the cup stays taken; otherwise it would be
// handed out a second time while still in use.
TEST_F(PoolManagerTest, ObjectFreedWhileItsParentIsInactiveIsFreeAtOnce) {
    engine::Object* block = world->createObject("Block");
    CupController* cup = pools->GetCupController();
    cup->object().setActive(true);
    cup->object().setParent(block);
    CupController* other = pools->GetCupController();
    other->object().setActive(true);

    block->setActive(false);  // the block is discarded; its cup is still in use
    CupController* third = pools->GetCupController();
    EXPECT_NE(third, cup);
    third->object().setActive(true);

    // Switching off the cup's own flag frees it although the parent is still inactive. The other
    // two cups are active, so the next request finds this one.
    cup->object().setActive(false);  // the flight ended while the block was away
    EXPECT_EQ(pools->GetCupController(), cup);
}

TEST_F(PoolManagerTest, EveryPoolHandsOutItsOwnKind) {
    EXPECT_NE(pools->GetTileController(), nullptr);
    EXPECT_NE(pools->GetPieceController(), nullptr);
    EXPECT_NE(pools->GetSawController(), nullptr);
    EXPECT_NE(pools->GetHammerController(), nullptr);
    EXPECT_NE(pools->GetKeyController(), nullptr);
    EXPECT_NE(pools->GetCoolerController(), nullptr);
    EXPECT_NE(pools->GetMagnetController(), nullptr);
    EXPECT_NE(pools->GetCupController(), nullptr);
    EXPECT_NE(pools->GetDoorController(), nullptr);
    EXPECT_EQ(pools->listKeyController.Count(), 1u);
    EXPECT_EQ(pools->listSawController.Count(), 1u);
}

TEST_F(PoolManagerTest, ObjectsAreBuiltFromTheConfiguredTemplate) {
    int built = 0;
    // The template places its root at (5, 5, 5) turned by 45 degrees, so that the checks below can
    // show the pool resetting both on a new object.
    pools->listHammerController.prefab = [&built](engine::World& w) {
        ++built;
        engine::Object* root = w.createObject("Hammer");
        engine::Object* head = w.createObject("Head", root);
        head->setLocalPosition({0.0f, 1.0f, 0.0f});
        root->setPosition({5.0f, 5.0f, 5.0f});
        root->setEulerAngles({0.0f, 45.0f, 0.0f});
        return root->addComponent<HammerController>();
    };
    HammerController* hammer = pools->GetHammerController();
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(hammer->object().name(), "Hammer");
    ASSERT_NE(hammer->object().find("Head"), nullptr);
    EXPECT_EQ(hammer->object().position(), glm::vec3(0.0f));
    EXPECT_NEAR(hammer->object().eulerAngles().y, 0.0f, 1e-4f);
    EXPECT_FALSE(hammer->object().activeSelf());

    // The default tile template carries the floor and its decorations.
    TileController* tile = pools->GetTileController();
    EXPECT_TRUE(tile->tileRoot);
    EXPECT_TRUE(tile->topBorder && tile->rightBorder && tile->bottomBorder && tile->leftBorder);
    EXPECT_TRUE(tile->topLeftCorner && tile->bottomRightCorner);

    // When a template yields null, the request returns null and adds no entry to the list.
    pools->listSawController.prefab = [](engine::World&) -> SawController* { return nullptr; };
    EXPECT_EQ(pools->GetSawController(), nullptr);
    EXPECT_EQ(pools->listSawController.Count(), 0u);
}

TEST_F(PoolManagerTest, NewestInstanceReplacesTheOlderAndDestroysItsObject) {
    EXPECT_EQ(PoolManager::Instance(), pools);
    CupController* cup = pools->GetCupController();
    // A Ref turns false once its object is destroyed, which a raw pointer could not show. After
    // the next manager is created, pools belongs to a destroyed object and is not used again.
    engine::Ref<engine::Object> olderObject(&pools->object());

    PoolManager* newer = world->createObject("Pools2")->addComponent<PoolManager>();
    EXPECT_EQ(PoolManager::Instance(), newer);
    EXPECT_FALSE(olderObject);
    EXPECT_FALSE(cup->destroyed());  // pooled objects belong to the scene, not to the pool's object

    // The older manager does not come back: Instance() is null once the current one is destroyed.
    newer->object().destroy();
    EXPECT_EQ(PoolManager::Instance(), nullptr);
}

}  // namespace
}  // namespace Quillory
