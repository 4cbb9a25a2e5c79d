/*
 * Drives EffectManager through a world stepped in fixed frames and watches its pooled instances
 * from the outside. The fixture gives each kind a small template written in code, and the tests
 * play effects, step frames and compare pool sizes, active states and play counts. Time moves
 * through frame() and frames() alone, so the order of plays and steps in a test decides how old
 * each instance is.
 */
#include "game/progress/EffectManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/ParticleEmitter.h"
#include "game/progress/ProgressComponents.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

const engine::Json kSparkle = {
    {"name", "Sparkle"}, {"rotation", {0, 45, 0}}, {"components", {{{"type", "ParticleEmitter"}}}}};

// 1/8 s frames: two seconds are exactly sixteen frames.
class EffectManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterProgressComponents();
        effects = world->createObject("Effects")->addComponent<EffectManager>();
        // The cast relies on the kinds being numbered from 0 to KindCount - 1 without gaps.
        for (std::size_t k = 0; k < EffectManager::KindCount; ++k)
            effects->SetTemplate(static_cast<EffectKind>(k), kSparkle);
    }
    static int plays(engine::Object* o) { return o->getComponent<engine::ParticleEmitter>()->playCount(); }

    // 1/8 is exact in binary, so sixteen steps add up to 2.0 without rounding and a test may check
    // the very frame on which an effect ends.
    engine::testing::SteppedWorld world{1.0 / 8.0};
    EffectManager* effects = nullptr;
};

// The plays start at frames 0, 4 and 8 and so end at frames 16, 20 and 24.
TEST_F(EffectManagerTest, InstancesAreRecycledTwoSecondsAfterTheyStart) {
    effects->PlayFrozenBreakEffect({1, 1, 1});
    world.frames(4);
    effects->PlayFrozenBreakEffect({2, 1, 1});
    world.frames(4);
    effects->PlayFrozenBreakEffect({3, 1, 1});
    const auto& pool = effects->Pool(EffectKind::FrozenBreak);
    ASSERT_EQ(pool.size(), 3u);  // all three were busy at once
    engine::Object* first = pool[0].get();
    EXPECT_EQ(first->position(), glm::vec3(1, 1, 1));
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_NEAR(glm::angle(first->rotation()), 0.0f, 1e-6f);
    EXPECT_EQ(plays(first), 1);

    world.frames(7);  // 15 frames after the first play
    EXPECT_TRUE(first->activeSelf());
    world.frame();  // 2 s
    EXPECT_FALSE(first->activeSelf());
    // The second instance started four frames later and has run 12 of its 16 frames.
    EXPECT_TRUE(pool[1]->activeSelf());

    // 16 + 8 = 24, the frame on which the third instance ends.
    world.frames(8);  // every one has finished
    for (const auto& r : pool)
        EXPECT_FALSE(r->activeSelf());
    engine::Object* reused = effects->Play(EffectKind::FrozenBreak, {9, 1, 9});
    EXPECT_EQ(reused, first);
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->position(), glm::vec3(9, 1, 9));
    // A count of 2 on the same object shows that the emitter was started again, not rebuilt.
    EXPECT_EQ(plays(first), 2);
}

TEST_F(EffectManagerTest, EachKindHasItsOwnPoolAndTheMagnetSitsSlightlyHigher) {
    effects->PlayPieceDisableEffect({0, 1, 0});
    effects->PlayMagnetDisableEffect({0, 1, 0});
    effects->PlayBlockSpawnEffect({0, 1, 0});
    EXPECT_EQ(effects->Pool(EffectKind::PieceDisable).size(), 1u);
    EXPECT_EQ(effects->Pool(EffectKind::BlockSpawn).size(), 1u);
    EXPECT_TRUE(effects->Pool(EffectKind::CupBurned).empty());
    ASSERT_EQ(effects->Pool(EffectKind::MagnetDisable).size(), 1u);
    // Both kinds were given y = 1; the magnet adds 0.01 of its own.
    EXPECT_FLOAT_EQ(effects->Pool(EffectKind::MagnetDisable)[0]->position().y, 1.01f);
    EXPECT_FLOAT_EQ(effects->Pool(EffectKind::PieceDisable)[0]->position().y, 1.0f);
}

TEST_F(EffectManagerTest, TemplatesComeFromResourcesByDefaultAndABrokenOneIsReportedOnce) {
    auto* fresh = world->createObject("Effects2")->addComponent<EffectManager>();
    EXPECT_EQ(fresh->Template(EffectKind::CupBurned), "Effects/CupBurned");
    world->resources().addOverride("Effects/CupBurned", kSparkle.dump());
    fresh->PlayCupBurnedEffect({0, 0, 0});
    ASSERT_EQ(fresh->Pool(EffectKind::CupBurned).size(), 1u);
    EXPECT_EQ(fresh->Pool(EffectKind::CupBurned)[0]->name(), "Sparkle");

    fresh->SetTemplate(EffectKind::LockedUnlock, "Effects/NoSuchEffect");
    // Capturing starts before the first failing play, so a line from each of the two plays would
    // be counted.
    engine::log::LogCapture log;
    EXPECT_EQ(fresh->Play(EffectKind::LockedUnlock, {0, 0, 0}), nullptr);
    fresh->Play(EffectKind::LockedUnlock, {0, 0, 0});
    int errors = 0;
    for (const auto& line : log.lines())
        if (line.text.find("EffectManager: effect template cannot be built") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.contains("kind=lockedUnlockEffect"));
}

TEST_F(EffectManagerTest, TheNewestManagerReplacesAndDestroysTheOlder) {
    // The object is taken while the older manager is still alive, because the next line destroys
    // it.
    engine::Object* olderObject = &effects->object();
    auto* newer = world->createObject("Effects (scene 2)")->addComponent<EffectManager>();
    EXPECT_EQ(EffectManager::Instance(), newer);
    EXPECT_TRUE(olderObject->destroyed());
    newer->object().destroy();
    EXPECT_EQ(EffectManager::Instance(), nullptr);
}

TEST_F(EffectManagerTest, DisablingTheManagerPutsPlayingInstancesAway) {
    engine::Object* playing = effects->Play(EffectKind::DecayCoolOff, {0, 0, 0});
    ASSERT_NE(playing, nullptr);
    world.frame();
    effects->object().setActive(false);
    // One frame has passed, so it is the disabling that ends this effect and not its two seconds.
    EXPECT_FALSE(playing->activeSelf());
    effects->object().setActive(true);
    EXPECT_EQ(effects->Play(EffectKind::DecayCoolOff, {1, 0, 0}), playing);
}

}  // namespace
}  // namespace Quillory
