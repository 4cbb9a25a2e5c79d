#pragma once
// Where the play camera stands for one board width, and the one description of the play camera that
// the play scene builds and the level tool frames the boards for.
#include <cmath>
#include <cstdint>

namespace Quillory {

struct CameraConfig {
    std::int32_t gridWidth = 8;
    float camYPos = 0.0f;
    float camZPos = 0.0f;

    std::int32_t GridWidth() const { return gridWidth; }
    float CamYPos() const { return camYPos; }
    float CamZPos() const { return camZPos; }
};

// The play camera: pitched down by PitchDegrees about x, looking along +z, with a vertical field of
// view of FieldOfViewDegrees. The rows of Config/CameraConfigs are its places before the HUD lift:
// the HUD covers the top of the screen, so the scene moves every row along the camera's own up axis
// by HudLiftShare of its distance to the board, which brings the board down to the open middle
// between the top bar and the tool buttons at the same size.
struct PlayCamera {
    static constexpr float PitchDegrees = 57.0f;
    static constexpr float FieldOfViewDegrees = 50.0f;
    static constexpr float HudLiftShare = 0.17f;

    static CameraConfig Lifted(CameraConfig row) {
        const float pitch = PitchDegrees * 3.14159265358979f / 180.0f;
        const float lift = HudLiftShare * row.camYPos / std::sin(pitch);
        row.camYPos += lift * std::cos(pitch);
        row.camZPos += lift * std::sin(pitch);
        return row;
    }
};

}  // namespace Quillory
