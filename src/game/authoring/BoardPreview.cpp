/*
 * Renders a level's board as plain text for reading in a terminal or log. Render fills a grid of
 * three-character cells in layers, first the enabled floor, then blocks, then doors in a ring
 * around the board, and finally joins the rows. Later layers overwrite earlier ones, so where
 * blocks share a cell the last one listed shows.
 */
#include "game/authoring/BoardPreview.h"

#include <cctype>
#include <vector>

namespace Quillory {

// Pink is K and Gray is A because P and G already stand for Purple and Green. None, or a value
// outside the enum, gives a question mark.
char BoardPreview::Letter(PuzzleColor color) {
    switch (color) {
        case PuzzleColor::Red:
            return 'R';
        case PuzzleColor::Blue:
            return 'B';
        case PuzzleColor::Green:
            return 'G';
        case PuzzleColor::Yellow:
            return 'Y';
        case PuzzleColor::Orange:
            return 'O';
        case PuzzleColor::Purple:
            return 'P';
        case PuzzleColor::Pink:
            return 'K';
        case PuzzleColor::Cyan:
            return 'C';
        case PuzzleColor::Gray:
            return 'A';
        case PuzzleColor::None:
            break;
    }
    return '?';
}

std::string BoardPreview::Render(const LevelData& level) {
    const GridData* grid = level.GridData();
    if (!grid)
        return "(no board)\n";
    const int w = grid->width, h = grid->height;
    // The picture has a one-cell ring around the board for the doors; 3 characters per cell.
    const int cols = w + 2, rows = h + 2;
    std::vector<std::string> cells(static_cast<std::size_t>(cols * rows), "   ");
    // Flips y so that the board's highest row prints first. On a 4 x 3 board, (0, 0) maps to 1 + 3
    // * 6 = 19. There is no range check: x must be in -1..w and y in -1..h.
    auto at = [&](int x, int y) -> std::string& {  // board coordinates, ring at -1 and w / h
        return cells[static_cast<std::size_t>((x + 1) + (h - y) * cols)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (grid->IsEnabled(x, y))
                at(x, y) = " . ";
    for (const BlockData& b : level.blocks)
        for (CellCoord c : b.positions) {
            if (!grid->IsValidPosition(c))
                continue;
            const BlockState s = b.GetCellState(c);
            const char mark = s == BlockState::Locked   ? '#'
                              : s == BlockState::Frozen ? '*'
                              : s == BlockState::Decay  ? '~'
                                                        : ' ';
            at(c.x, c.y) = std::string{' ', Letter(b.color), mark};
        }
    for (const DoorData& d : level.doors) {
        const CellCoord c = d.position;
        if (!grid->IsValidPosition(c))
            continue;
        // Lower case sets doors apart from blocks of the same colour.
        const std::string door{' ', static_cast<char>(std::tolower(Letter(d.color))), ' '};
        // Side edges are tested first, so a door in a corner cell is drawn to the left or right,
        // not above or below. A door away from the edges is not drawn.
        if (c.x == 0)
            at(-1, c.y) = door;
        else if (c.x == w - 1)
            at(w, c.y) = door;
        else if (c.y == 0)
            at(c.x, -1) = door;
        else if (c.y == h - 1)
            at(c.x, h) = door;
    }
    std::string out;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int col = 0; col < cols; ++col)
            line += cells[static_cast<std::size_t>(col + r * cols)];
        // Drops trailing blanks; a ring row without doors becomes an empty line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + '\n';
    }
    return out;
}

}  // namespace Quillory
