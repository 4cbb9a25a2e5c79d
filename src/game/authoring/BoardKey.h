#pragma once
// A level's board as text that is the same for the board and its mirror images (left-right,
// top-bottom and both, which is the half turn): the holes, the doors with their colours and the
// pieces with their colours and block states. Two levels with equal keys play the same puzzle.
#include <string>

#include "game/board/LevelData.h"

namespace Quillory {

class BoardKey {
  public:
    static std::string Of(const LevelData& level);
};

}  // namespace Quillory
