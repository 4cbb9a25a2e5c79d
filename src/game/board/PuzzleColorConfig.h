#pragma once
// One entry of the play controller's colour table: which render colour a puzzle colour is drawn in.
#include <glm/vec4.hpp>

#include "game/board/PuzzleColor.h"

namespace Quillory {

class PuzzleColorConfig {
  public:
    PuzzleColorConfig() = default;
    PuzzleColorConfig(::Quillory::PuzzleColor pc, glm::vec4 c) : puzzleColor(pc), color(c) {}

    ::Quillory::PuzzleColor PuzzleColor() const { return puzzleColor; }
    const glm::vec4& Color() const { return color; }

  private:
    ::Quillory::PuzzleColor puzzleColor = ::Quillory::PuzzleColor::None;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace Quillory
