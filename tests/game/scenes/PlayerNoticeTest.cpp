// Messages the platform posts at start-up (a damaged store set aside, progress that cannot be saved)
// are shown over the home scene, one after another, and each only once.
#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/storage/PlayerNotices.h"
#include "game/scenes/PlayerNoticeController.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

TEST(PlayerNoticeTest, EachMessageIsShownInTurnAndOnlyOnce) {
    engine::testing::SteppedWorld world;
    auto& notices = world->services().get<engine::PlayerNotices>();
    notices.post(engine::PlayerNotices::DamagedProgress);
    notices.post(engine::PlayerNotices::NotSaving);
    auto* first = world->createObject("Home")->addComponent<PlayerNoticeController>();
    world.frame();
    ASSERT_NE(first->MessageText(), nullptr);
    EXPECT_EQ(first->MessageText()->text, engine::PlayerNotices::DamagedProgress);
    world.seconds(PlayerNoticeController::ShowTime + 0.1);
    ASSERT_NE(first->MessageText(), nullptr);
    EXPECT_EQ(first->MessageText()->text, engine::PlayerNotices::NotSaving);
    world.seconds(PlayerNoticeController::ShowTime + 0.1);
    EXPECT_EQ(first->MessageText(), nullptr);
    EXPECT_EQ(world->find("PlayerNotice"), nullptr);

    // The home scene built again (back from a level) has nothing more to tell.
    auto* second = world->createObject("Home again")->addComponent<PlayerNoticeController>();
    world.frame();
    EXPECT_EQ(second->MessageText(), nullptr);
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace Quillory
