#pragma once
// The side of the board a door faces: Top / Bottom are the rows y = H-1 / y = 0, Left / Right the
// columns x = 0 / x = W-1. The numbers are the stored values.
#include <cstdint>

namespace Quillory {

enum class DoorSide : std::int32_t {
    Top = 0,
    Bottom = 1,
    Left = 2,
    Right = 3,
};

}  // namespace Quillory
