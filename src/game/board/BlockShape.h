#pragma once
// The four block models a piece is drawn with, one per cell, chosen by the cell's neighbours.
#include <cstdint>

namespace Quillory {

enum class BlockShape : std::int32_t {
    Cross = 0,   // three or four neighbours, or two in a straight line
    Corner = 1,  // two neighbours at a right angle; at 0 degrees it joins grid up and grid right
    Cap = 2,     // one neighbour; at 0 degrees it opens towards grid up
    Single = 3,  // no neighbour
};

}  // namespace Quillory
