#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "game/play/IngameManager.h"
#include "game/progress/CameraConfig.h"
#include "game/progress/CameraParentController.h"
#include "game/scenes/PlayScene.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// The camera the play scene builds is the one the level tool frames the boards for: its pitch and
// field of view, and the shipped rows as they are, before the computed ones.
TEST(PlaySceneTest, BuildsThePlayCameraWithTheShippedRowsFirst) {
    engine::testing::SteppedWorld world;  // reads the packaged resources
    IngameManager* play = PlayScene::build(world.world());
    ASSERT_NE(play, nullptr);
    CameraParentController* rig = play->CameraParent();
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->cam.get(), nullptr);
    EXPECT_NEAR(rig->cam->object().eulerAngles().x, PlayCamera::PitchDegrees, 1e-3f);
    EXPECT_FLOAT_EQ(rig->cam->fieldOfView, PlayCamera::FieldOfViewDegrees);

    const auto table = world->resources().json("Config/CameraConfigs");
    ASSERT_TRUE(table);
    const auto& shipped = (*table)["cameraConfigs"];
    ASSERT_LT(shipped.size(), rig->cameraConfigs.size());
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        const CameraConfig& row = rig->cameraConfigs[i];
        EXPECT_EQ(row.gridWidth, shipped[i]["gridWidth"].get<int>());
        EXPECT_EQ(row.gridHeight, shipped[i]["gridHeight"].get<int>());
        EXPECT_FLOAT_EQ(row.aspect, shipped[i]["aspect"].get<float>());
        EXPECT_FLOAT_EQ(row.camYPos, shipped[i]["camYPos"].get<float>());
        EXPECT_FLOAT_EQ(row.camZPos, shipped[i]["camZPos"].get<float>());
    }
}

}  // namespace
}  // namespace Quillory
