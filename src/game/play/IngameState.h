#pragma once
#include <cstdint>

namespace Quillory {

// The state of one attempt at a level (stored values).
enum class IngameState : std::int32_t {
    Ingame_Playing = 0,        // the clock runs and the player can act
    Ingame_Revive = 1,         // the clock ran out for the first time; the revive offer is shown
    Ingame_GameOver = 2,       // the attempt failed
    Ingame_CompleteLevel = 3,  // every piece left the board with all its cups
};

}  // namespace Quillory
