#pragma once
// Layout facts of whatever the canvases of a world show, read from the rectangles the UI toolkit
// lays out, and a tour that brings a running game through every screen it has. The headless layout
// test and the real-window screenshots of the five phone and tablet shapes share both.
//
// The facts (each fault is one readable line):
//   - every visible text fits its box at its font size (no line wider than the box, no more lines
//     than its height holds, no word broken between characters);
//   - no two interactive elements a player can reach overlap (reachable: what the UI raycast finds
//     first at the element's middle; a full-screen catcher behind a panel is not);
//   - nothing interactive lies outside the safe screen (the screen less a small margin), unless it
//     covers the whole screen (a backdrop that closes its panel);
//   - a floating message (toast) covers no text and nothing interactive of the screen below it;
//   - on the play screen, no panel or prompt of the in-game view covers a board cell, a door or a
//     block's picture (the tutorial's pointer excepted: it points at the board on purpose).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class World;
}  // namespace engine

namespace Quillory {

class GridManager;

namespace testing {

// A world point to keep in sight, named for the report.
struct BoardMark {
    glm::vec3 at;
    std::string what;
};

// The corners of every shown tile, every door frame's box and the pictures a block can carry.
std::vector<BoardMark> BoardMarks(const GridManager& grid);

// Whether every door's colour and arrows read with the pieces standing where they are: of each
// door's surface facing the camera, what no piece hides (a block with its cups, as a box) covers at
// least kDoorSightShare of the door cell's area on the screen, and every arrow of the door shows.
// One line a door that does not read.
inline constexpr float kDoorSightShare = 0.2f;
std::vector<std::string> DoorSightFaults(const GridManager& grid, const engine::Camera& camera);

// The faults of what the world's canvases show now, each prefixed with `where`. With a board (play
// screens) the marks of the current board are checked against the in-game view's panels as well.
std::vector<std::string> LayoutFaults(engine::World& world, const std::string& where, bool checkBoard);

// The board marks covered by an element of the in-game view (prompts and panels), as faults.
std::vector<std::string> BoardCoverFaults(engine::World& world, const std::string& where);

// The screens of a game started with GameSetup::Install and shown its home view, one stop at a
// time: `step(seconds)` advances the game, `stop(name, playing)` looks at the screen shown
// (`playing`: the play screen, whose board is to be kept clear). Every level in `levels` is played
// with each of its tools' prompts; the first is shown with its tutorial.
struct ScreenTour {
    std::function<void(double seconds)> step;
    std::function<void(const std::string& name, bool playing)> stop;
    std::vector<int> levels{1, 2, 100};

    void run(engine::World& world);
};

}  // namespace testing
}  // namespace Quillory
