/*
 * Writes the board out in its four mirror views and keeps the smallest string, so a board and its
 * mirrors, whichever is passed in, settle on the same view. Seen sorts the doors, the pieces and
 * the cells inside a piece, which keeps the order of the level's lists out of the key. Block ids
 * and decay times are not written, so boards that differ only there share a key.
 */
#include "game/authoring/BoardKey.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "game/board/PuzzleEnumNames.h"

namespace Quillory {

namespace {

// The board seen through one mirror: cells, doors and pieces listed in a fixed order.
std::string Seen(const LevelData& level, bool flipX, bool flipY) {
    const GridData& grid = *level.GridData();
    // Each mirror undoes itself, so one mapping serves both for reading the grid and for moving
    // doors and pieces. At width 4 a left-right flip sends x = 0 to 3 and 3 back to 0.
    auto at = [&](CellCoord c) {
        return CellCoord{flipX ? grid.width - 1 - c.x : c.x, flipY ? grid.height - 1 - c.y : c.y};
    };
    std::string out = fmt::format("{}x{}|", grid.width, grid.height);
    for (std::int32_t y = 0; y < grid.height; ++y)
        for (std::int32_t x = 0; x < grid.width; ++x) {
            const CellCoord c = at({x, y});
            out += grid.IsEnabled(c) ? '.' : '#';
        }
    std::vector<std::string> doors;
    for (const DoorData& d : level.doors) {
        const CellCoord c = at(d.position);
        doors.push_back(fmt::format("{},{}:{}", c.x, c.y, ToString(d.color)));
    }
    std::sort(doors.begin(), doors.end());
    std::vector<std::string> pieces;
    for (const BlockData& b : level.blocks) {
        std::vector<std::string> cells;
        for (CellCoord p : b.positions) {
            const CellCoord c = at(p);
            const BlockState s = b.GetCellState(p);
            cells.push_back(fmt::format(
                "{},{}{}", c.x, c.y, s == BlockState::None ? "" : fmt::format("={}", static_cast<int>(s))));
        }
        std::sort(cells.begin(), cells.end());
        std::string piece = std::string(ToString(b.color)) + ":";
        for (const std::string& c : cells)
            piece += c + ";";
        pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end());
    for (const std::string& d : doors)
        out += "|" + d;
    for (const std::string& p : pieces)
        out += "|" + p;
    return out;
}

}  // namespace

std::string BoardKey::Of(const LevelData& level) {
    // A level with no grid gets the empty key, so such levels compare equal to each other.
    if (!level.GridData())
        return {};
    std::array<std::string, 4> views{Seen(level, false, false), Seen(level, true, false),
                                     Seen(level, false, true), Seen(level, true, true)};
    return *std::min_element(views.begin(), views.end());
}

}  // namespace Quillory
