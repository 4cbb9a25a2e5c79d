#pragma once
// One move of a level's solution, as a player makes it: a drop (pick a piece up at a cell, carry it
// cell by cell, let go) or one use of a tool on a block.
#include <cstdint>
#include <string>

#include "game/board/CellCoord.h"
#include "game/board/PowerUpType.h"

namespace Quillory {

struct SolutionStep {
    enum class Kind { Drop, Tool };

    Kind kind = Kind::Drop;
    std::int32_t blockID = 0;  // the piece moved or the piece whose block the tool is used on
    // Drop: the piece's first cell (its first authored position, moved along) when it is picked up.
    // Tool: the block the tool is used on.
    CellCoord cell;
    // Drop only: the steps of the carry, one letter per cell: 'L', 'R', 'U' (y + 1), 'D' (y - 1).
    std::string path;
    PowerUpType tool = PowerUpType::Hammer;  // Tool only
    bool exits = false;                      // the piece leaves the board with this move
};

}  // namespace Quillory
