#pragma once
// The colour-blind aid on the board: while the player's setting is on, every block, cup and door
// carries the symbol of its colour (ColorSymbols; the same symbol for a colour everywhere), upright
// as the board is seen whatever way its object is turned. Marks are children named "ColorMark" and
// draw with the board's one white material, so all marks of a symbol go in one instanced draw. With
// the setting off no mark is made, and one made before is hidden.
#include "engine/core/Object.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

class ColorMarks {
  public:
    enum class Place {
        Block,  // lying on the block's top, between its cups
        Cup,    // lying in the cup's mouth
        Door,   // lying on the door's sign board, either side of its arrows
    };
    static constexpr const char* markName = "ColorMark";

    // Marks `host` with the colour's symbol, or hides its marks (setting off, or no colour). Call it
    // after the host has been turned into place.
    static void Apply(engine::Object& host, PuzzleColor color, Place place);
    // The host's first mark when it is shown, else null.
    static const engine::Object* ShownMark(const engine::Object& host);
    static bool Enabled();
};

}  // namespace Quillory
