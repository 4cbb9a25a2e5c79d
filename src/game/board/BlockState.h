#pragma once
// The state of one block (one cell of a piece). The numbers are the values stored in level records.
#include <cstdint>

namespace Quillory {

enum class BlockState : std::int32_t {
    None = 0,
    Locked = 1,  // keeps its piece from being picked up
    Frozen = 2,  // keeps its cups when the piece reaches its door
    Decay = 3,   // loses its cups when its countdown runs out
};

}  // namespace Quillory
