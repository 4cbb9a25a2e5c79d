#pragma once
// Where the play camera stands for one board width.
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

}  // namespace Quillory
