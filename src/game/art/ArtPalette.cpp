/*
 * Holds the puzzle colour table, built on first use and shared by reference, and looks single
 * colours up in it with a bounds check.
 */
#include "game/art/ArtPalette.h"

namespace Quillory {

const std::array<glm::vec4, ArtPalette::colorCount>& ArtPalette::puzzleColors() {
    static const std::array<glm::vec4, colorCount> colors = {{
        {0.93f, 0.26f, 0.28f, 1.0f},  // red
        {0.22f, 0.48f, 0.95f, 1.0f},  // blue
        {0.27f, 0.78f, 0.36f, 1.0f},  // green
        {0.99f, 0.84f, 0.22f, 1.0f},  // yellow
        {0.99f, 0.56f, 0.18f, 1.0f},  // orange
        {0.62f, 0.36f, 0.90f, 1.0f},  // purple
        {0.98f, 0.48f, 0.74f, 1.0f},  // pink
        {0.22f, 0.83f, 0.88f, 1.0f},  // cyan
        {0.58f, 0.61f, 0.67f, 1.0f},  // gray
    }};
    return colors;
}

glm::vec4 ArtPalette::puzzleColor(int index) {
    // Checked before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= colorCount)
        return glm::vec4(1.0f);
    return puzzleColors()[static_cast<std::size_t>(index)];
}

}  // namespace Quillory
