/*
 * Checks a particle burst from play() to its expiry, then loads each entry of the Effects folder
 * as a prefab and plays it. The last test feeds in a malformed setting and expects the load to
 * fail with a logged reason. Each test builds its own stepped world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/render/ParticleEmitter.h"
#include "support/SteppedWorld.h"

using namespace engine;

TEST(ParticleEmitterTest, ABurstLivesForItsLifetime) {
    engine::testing::SteppedWorld sw(0.1);
    auto* e = sw->createObject("fx")->addComponent<ParticleEmitter>();
    e->settings.burstCount = 10;
    e->settings.lifetime = 0.5f;
    e->play();
    EXPECT_EQ(e->particles().size(), 10u);
    // Four steps of 0.1 s reach 0.4 s, short of the 0.5 s lifetime; the fifth step reaches it and
    // ends the burst.
    sw.frames(4);
    EXPECT_TRUE(e->isPlaying());
    sw.frame();
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(e->playCount(), 1);
}

TEST(ParticleEmitterTest, EveryPackagedEffectLoadsAndPlays) {
    engine::testing::SteppedWorld sw;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sw->resources().root() / "Effects")) {
        // The extension is dropped because prefabs are loaded by resource path without one.
        const std::string path = "Effects/" + entry.path().stem().string();
        Object* o = prefab::load(sw.world(), path);
        ASSERT_NE(o, nullptr) << path;
        auto* emitter = o->getComponent<ParticleEmitter>();
        ASSERT_NE(emitter, nullptr) << path;
        emitter->play();
        EXPECT_GT(emitter->particles().size(), 0u) << path;
        ++count;
    }
    // An empty folder would otherwise pass without checking anything.
    EXPECT_GT(count, 0);
}

TEST(ParticleEmitterTest, BadSettingsAreRefusedWithTheMember) {
    engine::testing::SteppedWorld sw;
    log::LogCapture logs;
    sw->resources().addOverride("Effects/Bad", R"({"name": "Bad", "components": [
        {"type": "ParticleEmitter", "colorStart": [1, 1]}]})");
    EXPECT_EQ(prefab::load(sw.world(), "Effects/Bad"), nullptr);
    EXPECT_TRUE(logs.contains(log::Level::Error, "\"colorStart\" must be an array of four numbers"));
}
