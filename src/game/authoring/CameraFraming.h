#pragma once
// Where the play camera stands for a board width so that the whole board, doors included, shows on
// a portrait phone screen above the tool bar and below the top bar; and where a board cell appears
// on that screen, for the tutorial's hand.
//
// The camera rig keeps its configured orientation and only its height and depth change per width;
// the framing is that of the play camera the play scene builds (PlayCamera: its pitch, its vertical
// field of view and the HUD lift the scene adds to every row), on a kScreenWidth x kScreenHeight
// screen. A placement is a row as Config/CameraConfigs stores it, before the lift.
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/progress/CameraConfig.h"

namespace Quillory {

class CameraFraming {
  public:
    static constexpr float kPitchDegrees = PlayCamera::PitchDegrees;
    static constexpr float kFieldOfViewDegrees = PlayCamera::FieldOfViewDegrees;
    static constexpr float kScreenWidth = 540.0f;
    static constexpr float kScreenHeight = 960.0f;
    static constexpr float kTopBar = 0.12f;      // share of the screen height kept for the top bar
    static constexpr float kBottomBar = 0.20f;   // and for the tool buttons
    static constexpr float kSideMargin = 0.05f;  // share of the width kept free at each side

    struct Placement {
        float camYPos = 0.0f;
        float camZPos = 0.0f;
    };

    // The nearest placement whose lifted camera frames a board of width x height cells, one unit
    // apart, centred at the origin at height 0.
    static Placement Frame(std::int32_t width, std::int32_t height);
    // The screen point of a world point seen from the placement's lifted camera, in pixels from the
    // screen's centre (x right, y up).
    static glm::vec2 ToScreen(const Placement& camera, const glm::vec3& world);
};

}  // namespace Quillory
