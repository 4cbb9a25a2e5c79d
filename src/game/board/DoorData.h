#pragma once
// One exit door of a level: a cell on the board's border and its colour. The side it faces follows
// from the position when the board is built.
#include "game/board/CellCoord.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

struct DoorData {
    CellCoord position;
    PuzzleColor color = PuzzleColor::Red;

    DoorData() = default;
    DoorData(CellCoord pos, PuzzleColor c) : position(pos), color(c) {}
};

}  // namespace Quillory
