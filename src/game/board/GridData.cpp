#include "game/board/GridData.h"

#include <algorithm>

namespace Quillory {

GridData::GridData(std::int32_t w, std::int32_t h)
    : width(std::clamp(w, MIN_SIZE, MAX_SIZE)),
      height(std::clamp(h, MIN_SIZE, MAX_SIZE)),
      tiles(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false) {}

// The flag array keeps its built length when width/height are edited afterwards (the authoring
// tool's clamp does not resize it), so the index is checked against the array too.
bool GridData::IsEnabled(std::int32_t x, std::int32_t y) const {
    if (!IsValidPosition(x, y))
        return false;
    const std::size_t i = GetIndex(x, y);
    return i < tiles.size() && tiles[i];
}

void GridData::SetEnabled(std::int32_t x, std::int32_t y, bool enabled) {
    if (!IsValidPosition(x, y))
        return;
    const std::size_t i = GetIndex(x, y);
    if (i < tiles.size())
        tiles[i] = enabled;
}

void GridData::Clear() {
    std::fill(tiles.begin(), tiles.end(), false);
}

void GridData::FillAll() {
    std::fill(tiles.begin(), tiles.end(), true);
}

}  // namespace Quillory
