#pragma once
// Where the play camera stands for one board size on one shape of screen, and the one description
// of the play camera that the play scene builds and the level tool frames the boards for.
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace Quillory {

struct CameraConfig {
    std::int32_t gridWidth = 8;
    float camYPos = 0.0f;
    float camZPos = 0.0f;
    std::int32_t gridHeight = 0;  // 0: a row for every height of that width
    float aspect = 0.0f;          // screen width over height the row is framed for; 0: any screen

    std::int32_t GridWidth() const { return gridWidth; }
    std::int32_t GridHeight() const { return gridHeight; }
    float CamYPos() const { return camYPos; }
    float CamZPos() const { return camZPos; }
    float Aspect() const { return aspect; }
};

// The play camera: at (0, camYPos, camZPos), pitched down by PitchDegrees about x, looking along +z,
// with a vertical field of view of FieldOfViewDegrees. The rows of Config/CameraConfigs are its
// places as they are; the level tool frames each one so that the board stays clear of the HUD.
struct PlayCamera {
    static constexpr float PitchDegrees = 57.0f;
    static constexpr float FieldOfViewDegrees = 50.0f;

    // Normalised device coordinates (-1..1 across the screen, x right, y up) of a world point seen
    // from the camera of a row on a screen of the given aspect; z is the depth along the view, at
    // or below 0 behind the camera.
    static glm::vec3 ToNdc(float camYPos, float camZPos, float aspect, const glm::vec3& world) {
        const float pitch = PitchDegrees * 3.14159265358979f / 180.0f;
        const glm::vec3 up{0.0f, std::cos(pitch), std::sin(pitch)};
        const glm::vec3 forward{0.0f, -std::sin(pitch), std::cos(pitch)};
        const glm::vec3 v = world - glm::vec3{0.0f, camYPos, camZPos};
        const float z = glm::dot(v, forward);
        const float t = std::tan(FieldOfViewDegrees * 3.14159265358979f / 360.0f);
        return {v.x / (z * t * aspect), glm::dot(v, up) / (z * t), z};
    }
};

}  // namespace Quillory
