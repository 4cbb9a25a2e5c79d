#pragma once
// The colours the game's models are drawn with: the default colour table (one entry per puzzle
// colour, by its stored number 0..8: red, blue, green, yellow, orange, purple, pink, cyan, gray)
// and the neutrals of the board and its backdrop. Bright, slightly soft colours that stay apart
// from one another on a small screen.
#include <glm/vec4.hpp>

#include <array>

namespace Quillory {

class ArtPalette {
  public:
    static constexpr int colorCount = 9;
    // The colour of puzzle colour `index` (0..8); white for anything else (no colour).
    static glm::vec4 puzzleColor(int index);
    static const std::array<glm::vec4, colorCount>& puzzleColors();

    static glm::vec4 tile() { return {0.90f, 0.92f, 0.97f, 1.0f}; }
    static glm::vec4 tileAlternate() { return {0.84f, 0.87f, 0.94f, 1.0f}; }
    static glm::vec4 border() { return {0.42f, 0.47f, 0.62f, 1.0f}; }
    static glm::vec4 backgroundTop() { return {0.52f, 0.70f, 0.95f, 1.0f}; }
    static glm::vec4 backgroundBottom() { return {0.86f, 0.80f, 0.97f, 1.0f}; }
};

}  // namespace Quillory
