/*
 * Builds one object from prefab JSON in a stepped world and checks that the properties written
 * there reach four service components, then that one property of the wrong type makes a whole
 * prefab fail. Registration comes first because the JSON names its component types by string. The
 * results are read back through the services' static instances, or from the built object itself.
 */
#include "game/progress/ProgressComponents.h"

#include <gtest/gtest.h>

#include "engine/core/Prefab.h"
#include "engine/core/World.h"
#include "game/progress/CameraParentController.h"
#include "game/progress/CoinManager.h"
#include "game/progress/EffectManager.h"
#include "game/progress/SoundManager.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

TEST(ProgressComponentsTest, ServicesAreConfiguredFromAPrefab) {
    RegisterProgressComponents();
    engine::testing::SteppedWorld world;
    const engine::Json node = engine::Json::parse(R"({
        "name": "Services",
        "components": [
            {"type": "CoinManager", "initialCoins": 300},
            {"type": "SoundManager", "button": "Audio/click"},
            {"type": "EffectManager",
             "frozenBreakEffect": {"name": "Ice", "components": [{"type": "ParticleEmitter"}]}},
            {"type": "CameraParentController",
             "cameraConfigs": [{"gridWidth": 6, "camYPos": 11, "camZPos": -6.5}]}
        ]
    })");
    std::string error;
    engine::Object* services = engine::prefab::instantiate(world.world(), node, nullptr, "test", error);
    ASSERT_NE(services, nullptr) << error;

    EXPECT_EQ(CoinManager::Instance()->InitialCoins(), 300);
    EXPECT_EQ(SoundManager::Instance()->Button().path, "Audio/click");
    // The prefab sets only the button clip, so this path is the component's own default:
    // properties left out keep their values.
    EXPECT_EQ(SoundManager::Instance()->Rewarded().path, "Audio/rewarded");
    engine::Object* ice = EffectManager::Instance()->Play(EffectKind::FrozenBreak, {0, 0, 0});
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(ice->name(), "Ice");
    EXPECT_EQ(services->getComponent<CameraParentController>()->cameraConfigs.at(0).CamZPos(), -6.5f);

    // A number stands where the first prefab gave a nested object for an effect, so instantiate
    // returns null and the error names the property.
    const engine::Json bad = {{"name", "Bad"},
                              {"components", {{{"type", "EffectManager"}, {"cupBurnedEffect", 3}}}}};
    EXPECT_EQ(engine::prefab::instantiate(world.world(), bad, nullptr, "bad", error), nullptr);
    EXPECT_NE(error.find("cupBurnedEffect"), std::string::npos);
}

}  // namespace
}  // namespace Quillory
