#pragma once
// Piece, cup and door colours. The numbers are the values stored in level records.
#include <cstdint>

namespace Quillory {

enum class PuzzleColor : std::int32_t {
    None = -1,
    Red = 0,
    Blue = 1,
    Green = 2,
    Yellow = 3,
    Orange = 4,
    Purple = 5,
    Pink = 6,
    Cyan = 7,
    Gray = 8,
};

}  // namespace Quillory
