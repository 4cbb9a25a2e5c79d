#pragma once
// The colour table of the level being played, as board objects (doors, blocks, cups) read it when
// they colour their renderers. The level play controller installs its lookup at scene start and
// removes it when it goes; without one every colour reads white.
#include <functional>

#include <glm/vec4.hpp>

#include "game/board/PuzzleColor.h"

namespace Quillory {

class BoardColors {
  public:
    using Lookup = std::function<glm::vec4(PuzzleColor)>;

    static void SetLookup(Lookup lookup) { lookup_() = std::move(lookup); }
    static glm::vec4 GetColor(PuzzleColor color) {
        const Lookup& l = lookup_();
        return l ? l(color) : glm::vec4(1.0f);
    }

  private:
    static Lookup& lookup_() {
        static Lookup lookup;
        return lookup;
    }
};

}  // namespace Quillory
