#pragma once
// The shape of a board: width x height cells, each enabled (part of the board) or a hole.
#include <cstdint>
#include <vector>

#include "game/board/CellCoord.h"

namespace Quillory {

class GridData {
  public:
    static constexpr std::int32_t MIN_SIZE = 3;
    static constexpr std::int32_t MAX_SIZE = 50;

    // Each dimension is clamped to MIN_SIZE..MAX_SIZE; every cell starts disabled.
    GridData(std::int32_t width, std::int32_t height);

    std::int32_t width = MIN_SIZE;
    std::int32_t height = MIN_SIZE;

    // Outside the grid a cell reads as disabled and setting it does nothing.
    bool IsEnabled(std::int32_t x, std::int32_t y) const;
    bool IsEnabled(CellCoord pos) const { return IsEnabled(pos.x, pos.y); }
    void SetEnabled(std::int32_t x, std::int32_t y, bool enabled);
    void SetEnabled(CellCoord pos, bool enabled) { SetEnabled(pos.x, pos.y, enabled); }
    void Clear();
    void FillAll();
    bool IsValidPosition(std::int32_t x, std::int32_t y) const {
        return x >= 0 && x < width && y >= 0 && y < height;
    }
    bool IsValidPosition(CellCoord pos) const { return IsValidPosition(pos.x, pos.y); }
    GridData Clone() const { return *this; }

    // The flag array as stored (index x + y * width). Its length stays width x height as built, even
    // when width or height are edited afterwards.
    std::size_t TileCount() const { return tiles.size(); }

  private:
    std::size_t GetIndex(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }

    std::vector<bool> tiles;
};

}  // namespace Quillory
