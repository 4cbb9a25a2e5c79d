// Configuration resources of the wrong shape or with numbers out of range: the play scene and the
// tutorial fall back to their defaults instead of throwing or reading past what is there.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/views/PlayViewFixture.h"
#include "game/views/TutorialPanelController.h"

namespace Quillory::testing {
namespace {

// One bad configuration: the resource path to replace and the raw text served in its place.
struct HostileCase {
    const char* resource;
    const char* text;
};

class HostileConfigTest : public PlayViewFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileConfigTest, ThePlaySceneAndTheTutorialStartOnDefaults) {
    // The override has to be in place before the level starts, so that the scene and the tutorial
    // meet the bad text when they load.
    world->resources().addOverride(GetParam().resource, GetParam().text);
    engine::log::LogCapture log;
    // Passing false marks the tutorial as not yet watched, which is what makes its panel open
    // below.
    StartViewLevel(3, false);
    world.seconds(0.3);
    ASSERT_NE(engine::Camera::main(world.world()), nullptr);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    TutorialPanelController* tutorial = Hud()->TutorialPanel();
    ASSERT_TRUE(tutorial->object().activeSelf());
    // Without a usable first piece the hand rests at the origin. The camera cases leave the
    // tutorial's own configuration alone, so the hand's place is not checked there.
    if (std::string(GetParam().resource) == "Config/Tutorial") {
        EXPECT_EQ(tutorial->HandTrans()->anchoredPosition, glm::vec2(0.0f, 0.0f));
    }
    tutorial->OnClick();
    tutorial->OnClick();
    EXPECT_FALSE(play->StopControl());
}

// Wrong top-level types, wrong member types and extreme numbers: 1e400 is beyond the largest
// double, while 1e300 fits a double but no integer type.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileConfigTest,
    ::testing::Values(HostileCase{"Config/CameraConfigs", "0"}, HostileCase{"Config/CameraConfigs", "[]"},
                      HostileCase{"Config/CameraConfigs", "\"x\""},
                      HostileCase{"Config/CameraConfigs", R"({"cameraConfigs": 5})"},
                      HostileCase{"Config/CameraConfigs", R"({"cameraConfigs": [{"gridWidth": 1e400}]})"},
                      HostileCase{"Config/CameraConfigs",
                                  R"({"cameraConfigs": [{"gridWidth": 4, "aspect": "wide"}]})"},
                      HostileCase{"Config/Tutorial", R"({"firstPiece":"Mauve"})"},
                      HostileCase{"Config/Tutorial", R"({"firstPiece":1e300})"},
                      HostileCase{"Config/Tutorial", R"({"firstPiece":[1,2]})"},
                      HostileCase{"Config/Tutorial", "[]"}),
    [](const ::testing::TestParamInfo<HostileCase>& param) {
        // Test names may not contain a slash, so the seven characters of "Config/" are cut. The
        // index keeps cases on the same resource apart: the first tutorial case is Tutorial_6.
        return std::string(param.param.resource).substr(7) + "_" + std::to_string(param.index);
    });

}  // namespace
}  // namespace Quillory::testing
