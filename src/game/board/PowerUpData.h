#pragma once
// One tool offered in a level: its coin price per use and the level from which it is unlocked.
#include <cstdint>

#include "game/board/PowerUpType.h"

namespace Quillory {

struct PowerUpData {
    PowerUpType powerUpType = PowerUpType::Saw;
    std::int32_t cost = 0;
    std::int32_t unlockLevel = 0;

    PowerUpData() = default;
    PowerUpData(PowerUpType type, std::int32_t c, std::int32_t unlock)
        : powerUpType(type), cost(c), unlockLevel(unlock) {}
};

}  // namespace Quillory
