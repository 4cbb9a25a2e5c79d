#pragma once
// The five tools. The numbers are the values stored in level records.
#include <cstdint>

namespace Quillory {

enum class PowerUpType : std::int32_t {
    Saw = 0,
    Hammer = 1,
    Key = 2,
    Cooler = 3,
    Magnet = 4,
};

}  // namespace Quillory
