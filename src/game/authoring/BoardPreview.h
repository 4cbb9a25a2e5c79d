#pragma once
// A text picture of a level's board for the authoring tool: rows from the top (y = height - 1) down,
// doors drawn outside the border on the side the game gives them.
//
// A piece cell shows its colour's letter (R red, B blue, G green, Y yellow, O orange, P purple,
// K pink, C cyan, A gray) followed by its state: '#' locked, '*' frozen, '~' decaying, ' ' none.
// An empty cell is '.', a hole is blank. A door is its colour's letter in lower case.
#include <string>

#include "game/board/LevelData.h"

namespace Quillory {

class BoardPreview {
  public:
    static std::string Render(const LevelData& level);
    static char Letter(PuzzleColor color);
};

}  // namespace Quillory
