/*
 * Finds layout faults in the running game and returns them as readable lines, an empty list
 * meaning none. LayoutFaults lays the interface out, walks the canvases once to collect what is
 * drawn, pressable or a toast, and then compares those boxes in screen pixels. It adds the level
 * map's faults and, when asked, those of the board: points under the play view and doors hidden
 * behind pieces, both found by projecting world points through the main camera. ScreenTour::run is
 * the other half: it drives the game from screen to screen through its `step` callback and calls
 * `stop` at each one, where a caller can run the checks. Views, map and board are reached through
 * their singletons, so the scene must not be stepped during a check.
 */
#include "game/support/ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/board/BlockController.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/board/TileController.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/MapManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/IAPViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/LevelItemController.h"
#include "game/views/LevelViewController.h"
#include "game/views/SettingPanelController.h"
#include "game/views/ViewManager.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginGateway.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/OnlineToast.h"
#include "online/ui/OnlineViewLayer.h"
#include "online/ui/TopLayerView.h"

namespace Quillory::testing {
namespace {

using engine::ui::Canvas;
using engine::ui::UiSystem;

// On a screen 1080 by 1920 this keeps pressable things about 13 pixels from each edge.
constexpr float kSafeMargin = 0.012f;  // of the screen's shorter side
// A text 200.4 wide passes in a box 200 wide; one 200.6 wide is reported.
constexpr float kSlack = 0.5f;         // canvas units a text may spill (rounding)

// The corners must be in order, smaller first. A box left inside out, as the collecting loops
// below start theirs, overlaps nothing.
struct Box {
    glm::vec4 b;  // x0, y0, x1, y1 in screen pixels
    bool overlaps(const Box& o, float by = 1.0f) const {
        // The shared stretch must exceed `by` on both axes, so boxes that merely touch do not
        // count: 0 to 100 and 99.5 to 200 share half a pixel and pass. For boxes apart the
        // difference is negative.
        return std::min(b.z, o.b.z) - std::max(b.x, o.b.x) > by &&
               std::min(b.w, o.b.w) - std::max(b.y, o.b.y) > by;
    }
    bool contains(glm::vec2 p) const { return p.x > b.x && p.x < b.z && p.y > b.y && p.y < b.w; }
    glm::vec2 centre() const { return {(b.x + b.z) / 2.0f, (b.y + b.w) / 2.0f}; }
};

// Names are put in front while climbing, so the result reads from the root down, as in
// "HomeView/PlayButton".
std::string PathOf(const engine::Object& o) {
    std::string path = o.name();
    for (const engine::Object* p = o.parent(); p; p = p->parent())
        path = p->name() + "/" + path;
    return path;
}

// An object counts as within itself; the reach test and the overlap tests rely on that to leave an
// element and its own parts alone.
bool IsWithin(const engine::Object& o, const engine::Object& ancestor) {
    for (const engine::Object* p = &o; p; p = p->parent())
        if (p == &ancestor)
            return true;
    return false;
}

// The search starts at the object itself, so a name or component on `o` counts as well as one
// above it.
bool HasAncestorWith(const engine::Object& o, auto predicate) {
    for (const engine::Object* p = &o; p; p = p->parent())
        if (predicate(*p))
            return true;
    return false;
}

// The pointers are borrowed from the scene and hold only during one check. The box is already cut
// to the scrolling viewport, if there is one.
struct Shown {
    const engine::Object* object;
    const Canvas* canvas;
    Box box;
};

struct Screen {
    float width = 0.0f, height = 0.0f;
    // One pixel of rounding is allowed at each edge, and a box reaching beyond the screen is full
    // too. Full boxes are treated as backdrops and escape the margin and overlap rules.
    bool full(const Box& box) const {
        return box.b.x <= 1.0f && box.b.y <= 1.0f && box.b.z >= width - 1.0f && box.b.w >= height - 1.0f;
    }
};

// Whether a text's lines fit its rectangle; the fault when not.
std::string TextFault(const engine::ui::Label& label, glm::vec2 size) {
    // A label that does not wrap is laid out with 0 as its width instead of the box's, so a line
    // longer than the box shows up in the width test below.
    const engine::ui::TextLayout& layout = label.layoutFor(label.wrap ? size.x : 0.0f);
    if (layout.width > size.x + kSlack)
        return fmt::format("is {:.0f} wide in a box {:.0f} wide", layout.width, size.x);
    // Only texts of several lines are held to the layout's height; a single line is judged by its
    // font size in the next test.
    if (layout.height > size.y + kSlack && layout.lines.size() > 1)
        return fmt::format("takes {} lines ({:.0f} high) in a box {:.0f} high", layout.lines.size(),
                           layout.height, size.y);
    // One line may reach into the box's padding by its line gap, not beyond its glyphs' height.
    if (layout.lines.size() == 1 && label.fontSize * 1.02f > size.y + kSlack)
        return fmt::format("is set at {:.0f} in a box {:.0f} high", label.fontSize, size.y);
    for (std::size_t i = 1; i < layout.lines.size(); ++i) {
        const auto& before = layout.lines[i - 1].glyphs;
        const auto& after = layout.lines[i].glyphs;
        if (before.empty() || after.empty())
            continue;
        // A break is fair after a space or hyphen, or where the layout dropped a character between
        // the lines: if one line ends at index 4 and the next begins at 6, character 5 was
        // swallowed at the break.
        const bool atSpace = before.back().cp == U' ' || before.back().cp == U'-' ||
                             after.front().index > before.back().index + 1;
        if (!atSpace)
            return "breaks a word between characters: it is too long for its box";
    }
    return {};
}

// The screen box of a text's lines as drawn in its rectangle.
Box InkBox(const engine::ui::Label& label, const engine::ui::RectFrame& frame) {
    const engine::ui::TextLayout& layout = label.layoutFor(frame.size.x);
    // Starts inside out so that the first point sets all four sides. A text without lines stays
    // that way, overlaps nothing and is never listed as drawn.
    glm::vec4 b{1e9f, 1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const glm::vec2 o = label.lineOrigin(frame, layout, i);
        // Two opposite corners of each line are enough: its origin, and the point one line width
        // along and one line advance down. Taking the minimum and maximum after projection makes
        // their order on the screen irrelevant.
        for (const glm::vec2 local : {o, glm::vec2(o.x + layout.lines[i].width, o.y - layout.lineAdvance)}) {
            const glm::vec2 p = frame.screenPoint(local);
            b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
        }
    }
    return {b};
}

}  // namespace

// Returns world points, each with a name for the report, that must stay clear of the play view.
// They come from the cells, the doors and the pictures on the blocks; the caller projects them
// with its own camera.
std::vector<BoardMark> BoardMarks(const GridManager& grid) {
    std::vector<BoardMark> marks;
    const float half = grid.TileSpacing() / 2.0f;
    for (const CellData& cell : grid.GridCells()) {
        const TileController* tile = cell.tileController.get();
        if (!tile || !tile->object().activeInHierarchy())
            continue;
        const glm::vec3 c = tile->object().position();
        // Nine points per cell: its middle, the middles of its sides and its corners. With a
        // spacing of 2 the offsets are -1, 0 and 1, so a panel that reaches only a cell's edge is
        // still noticed.
        for (float x : {-half, 0.0f, half})
            for (float z : {-half, 0.0f, half})
                marks.push_back({c + glm::vec3(x, 0.0f, z),
                                 fmt::format("cell ({}, {})", cell.position.x, cell.position.y)});
    }
    for (const DoorController* door : grid.activeDoors) {
        const auto* mesh = door ? door->object().getComponent<engine::MeshRenderer>() : nullptr;
        if (!mesh || !mesh->mesh)
            continue;
        // The eight corners of the mesh's bounds are taken in the door's own space and transformed
        // one by one, so the door's turn and scale are included.
        const glm::vec3 lo = mesh->mesh->boundsMin(), hi = mesh->mesh->boundsMax();
        for (float x : {lo.x, hi.x})
            for (float y : {lo.y, hi.y})
                for (float z : {lo.z, hi.z})
                    marks.push_back(
                        {door->object().transformPoint({x, y, z}),
                         fmt::format("door at ({}, {})", door->GridPosition().x, door->GridPosition().y)});
    }
    // The pictures of every block as they stand over it (shown or not): padlock, flames, countdown.
    for (const PieceController* piece : grid.activePieces)
        for (const BlockController* block : piece->BlockViews()) {
            const std::string what =
                fmt::format("picture over ({}, {})", block->GridPos().x, block->GridPos().y);
            // The `true` brings in inactive sprites as well, so a padlock or flame that appears
            // later in the level is already checked for room.
            for (const auto* sprite : block->object().getComponentsInChildren<engine::SpriteRenderer>(true)) {
                // Two points at the picture's +y edge, half its size away from its middle along
                // the world's axes.
                const glm::vec3 p = sprite->object().position();
                const glm::vec2 r = sprite->size / 2.0f;
                for (const glm::vec3 d : {glm::vec3(-r.x, r.y, 0.0f), glm::vec3(r.x, r.y, 0.0f)})
                    marks.push_back({p + d, what});
            }
            for (const auto* text : block->object().getComponentsInChildren<engine::WorldText>(true)) {
                const glm::vec3 p = text->object().position();
                marks.push_back({p + glm::vec3(0.0f, text->size / 2.0f, 0.0f), what});
            }
        }
    return marks;
}

namespace {

// Aligned to the world's axes and inside out until the first add(), so `lo.x <= hi.x` tells
// whether any point was added.
struct WorldBox {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    void add(glm::vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

// Whether the segment from `from` to `to` runs through the box before it reaches `to`.
bool Hides(const WorldBox& b, glm::vec3 from, glm::vec3 to) {
    // The place on the segment is written as t, 0 at `from` and 1 at `to`. The box is cut by its
    // pair of planes on each axis, and the stretch of t inside all three pairs is what remains.
    const glm::vec3 d = to - from;
    // The end stops just short of 1, so a box that only begins at the target itself does not hide
    // it.
    float t0 = 0.0f, t1 = 1.0f - 1e-4f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to these two planes never crosses them, and dividing by its step
        // would fail: it is either outside for its whole length or not limited on this axis.
        if (std::abs(d[i]) < 1e-9f) {
            if (from[i] < b.lo[i] || from[i] > b.hi[i])
                return false;
            continue;
        }
        // For a segment from 0 to 10 and a box from 4 to 6 on this axis, t enters at 0.4 and
        // leaves at 0.6. A segment running the other way gives them reversed, hence the swap.
        float a = (b.lo[i] - from[i]) / d[i], c = (b.hi[i] - from[i]) / d[i];
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        // The stretch is empty: the segment has left the box on one axis before entering it on
        // another.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Each block of every piece on the board with its cups, as one box in the world.
std::vector<WorldBox> StandingBoxes(const GridManager& grid) {
    // The boxes are per block because one box around an L-shaped piece would also fill its open
    // corner and seem to hide doors that can be seen.
    std::vector<WorldBox> boxes;
    for (const PieceController* piece : grid.activePieces)
        for (const BlockController* block : piece->BlockViews()) {
            if (!block->object().activeInHierarchy())
                continue;
            WorldBox box;
            for (const auto* r : block->object().getComponentsInChildren<engine::MeshRenderer>(false)) {
                if (!r->mesh || r->mesh->empty())
                    continue;
                const glm::vec3 lo = r->mesh->boundsMin(), hi = r->mesh->boundsMax();
                // All eight corners are transformed, since the lowest and highest of a turned mesh
                // need not come from its own lowest and highest corner.
                for (float x : {lo.x, hi.x})
                    for (float y : {lo.y, hi.y})
                        for (float z : {lo.z, hi.z})
                            box.add(r->object().transformPoint({x, y, z}));
            }
            // A block with no mesh to show leaves the box inside out, and it must not join the
            // list.
            if (box.lo.x <= box.hi.x)
                boxes.push_back(box);
        }
    return boxes;
}

// The shoelace formula, with the last corner joined to the first by the remainder. Corners (0,0),
// (4,0), (4,3) sum to 12 and give an area of 6; the absolute value makes the winding irrelevant.
float ScreenArea(const std::vector<glm::vec2>& polygon) {
    float twice = 0.0f;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2.0f;
}

}  // namespace

// For each active door, adds up the screen area of its model that the eye can see past the pieces
// and compares it with the area of one cell, then tests its arrows. A door can yield two faults,
// one for each rule.
std::vector<std::string> DoorSightFaults(const GridManager& grid, const engine::Camera& camera) {
    std::vector<std::string> faults;
    // Built once, as the pieces do not move during the check; each door then picks its neighbours
    // from the list.
    const std::vector<WorldBox> standing = StandingBoxes(grid);
    const glm::vec3 eye = camera.object().position();
    auto screen = [&](glm::vec3 p) {
        const glm::vec3 s = camera.worldToScreenPoint(p);
        return glm::vec2(s.x, s.y);
    };
    for (const DoorController* door : grid.activeDoors) {
        if (!door || !door->object().activeInHierarchy())
            continue;
        const engine::Object& o = door->object();
        // Only what stands near the door can hide it.
        std::vector<const WorldBox*> near;
        // The distance is measured on the board's plane, ignoring height, between the box's middle
        // and the door. With a spacing of 2, boxes less than 5 units away are kept.
        for (const WorldBox& b : standing)
            if (glm::distance(glm::vec2((b.lo.x + b.hi.x) / 2.0f, (b.lo.z + b.hi.z) / 2.0f),
                              glm::vec2(o.position().x, o.position().z)) < 2.5f * grid.TileSpacing())
                near.push_back(&b);
        auto shows = [&](glm::vec3 p) {
            return std::none_of(near.begin(), near.end(),
                                [&](const WorldBox* b) { return Hides(*b, eye, p); });
        };
        const auto* model = o.getComponent<engine::MeshRenderer>();
        if (!model || !model->mesh)
            continue;
        const engine::Mesh& mesh = *model->mesh;
        float seen = 0.0f;
        // Each three indices make a triangle, and the `i + 2` bound leaves out an incomplete group
        // at the end.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            std::array<glm::vec3, 3> p;
            glm::vec3 normal{0.0f};
            for (std::size_t k = 0; k < 3; ++k) {
                const engine::Vertex& v = mesh.vertices[mesh.indices[i + k]];
                p[k] = o.transformPoint(v.position);
                // Transforming the normal's tip and subtracting the transformed corner gives its
                // direction in the world. The three are summed without normalising, because only
                // the sign of the dot product below is used.
                normal += o.transformPoint(v.position + v.normal) - p[k];
            }
            const glm::vec3 centre = (p[0] + p[1] + p[2]) / 3.0f;
            if (glm::dot(normal, eye - centre) <= 0.0f)
                continue;  // facing away
            // With three of the four sample points in sight, a triangle of 40 square pixels adds
            // 30. Sampling lets a partly hidden triangle count in part.
            const float area = ScreenArea({screen(p[0]), screen(p[1]), screen(p[2])});
            // The centre and a point towards each corner, a quarter of the area each.
            for (const glm::vec3 at :
                 {centre, (centre + p[0]) / 2.0f, (centre + p[1]) / 2.0f, (centre + p[2]) / 2.0f})
                if (shows(at))
                    seen += area / 4.0f;
        }
        const glm::vec3 c = o.position();
        const float half = grid.TileSpacing() / 2.0f;
        // The cell is measured through the same camera at the door's own place, so the share does
        // not depend on the resolution or on how far away the door is.
        const float cell =
            ScreenArea({screen(c + glm::vec3(-half, 0.0f, -half)), screen(c + glm::vec3(half, 0.0f, -half)),
                        screen(c + glm::vec3(half, 0.0f, half)), screen(c + glm::vec3(-half, 0.0f, half))});
        const std::string what =
            fmt::format("door at ({}, {})", door->GridPosition().x, door->GridPosition().y);
        if (seen < kDoorSightShare * cell)
            faults.push_back(fmt::format("{}: its colour shows on {:.0f} % of a cell's area past the pieces",
                                         what, cell > 0.0f ? 100.0f * seen / cell : 0.0f));
        // Arrows that are not set are passed over. One hidden arrow is enough for a fault, and the
        // count goes into a single line.
        int hidden = 0;
        for (const auto& arrow : {door->bottomArrow, door->centerArrow, door->topArrow})
            if (arrow && !shows(arrow->object().position()))
                ++hidden;
        if (hidden > 0)
            faults.push_back(fmt::format("{}: {} of its arrows hidden by the pieces", what, hidden));
    }
    return faults;
}

// Projects the board's marks to the screen and reports those inside a visible part of the play
// view. Depth plays no part: a panel on the screen covers whatever lies behind it.
std::vector<std::string> BoardCoverFaults(engine::World& world, const std::string& where) {
    std::vector<std::string> faults;
    const GridManager* grid = GridManager::Instance();
    const engine::Camera* camera = engine::Camera::main(world);
    auto* views = ViewManager::Instance();
    // Returned as a fault, not as an empty list, so that a board check made where there is no
    // board cannot pass unnoticed.
    if (!grid || !camera || !views)
        return {where + ": no board, camera or views to check the board against"};
    const auto* hud = views->IngameViewController();
    // With the play view not on show nothing of it can cover the board, so there is nothing to
    // report.
    if (!hud || !hud->object().activeInHierarchy())
        return faults;
    const auto& screen = world.services().get<engine::Screen>();
    const Screen s{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    std::vector<std::pair<std::string, Box>> panels;
    for (Canvas* canvas : UiSystem::ensure(world).canvases()) {
        // Keeps the canvases inside the play view and those that contain it; toasts and dialogs on
        // canvases elsewhere do not count as covering the board.
        if (!IsWithin(canvas->object(), hud->object()) && !IsWithin(hud->object(), canvas->object()))
            continue;
        UiSystem::walk(*canvas, [&](engine::Object& o, const engine::ui::WalkState& state) {
            if (state.draw.alpha <= 0.01f)
                return;
            // An object that only groups others has no graphic and covers nothing, so at least one
            // enabled graphic with visible colour is needed.
            bool drawn = false;
            for (const auto& c : o.components())
                if (auto* g = dynamic_cast<engine::ui::Graphic*>(c.get());
                    g && g->enabled() && g->color.w > 0.01f)
                    drawn = true;
            if (!drawn)
                return;
            // The tutorial's pointer points at the board on purpose.
            if (HasAncestorWith(o, [](const engine::Object& p) { return p.name() == "Hand"; }))
                return;
            const Box box{state.draw.frame.screenBounds()};
            // A full-screen graphic would cover every mark and drown the real faults.
            if (s.full(box) || box.b.z - box.b.x < 1.0f)
                return;
            panels.emplace_back(PathOf(o), box);
        });
    }
    const std::vector<BoardMark> marks = BoardMarks(*grid);
    std::size_t reported = 0;
    for (const BoardMark& mark : marks) {
        const glm::vec3 p = camera->worldToScreenPoint(mark.at);
        for (const auto& [name, box] : panels)
            if (box.contains({p.x, p.y})) {
                // The first four points are named and the others only counted: 30 covered points
                // give four lines and one saying 26 more.
                if (++reported <= 4)
                    faults.push_back(fmt::format("{}: {} lies under {}", where, mark.what, name));
                // A point under several panels is reported once, for the first one found.
                break;
            }
    }
    if (reported > 4)
        faults.push_back(fmt::format("{}: {} more board points lie under the view", where, reported - 4));
    return faults;
}

using Polygon = std::vector<glm::vec2>;

// The convex hull of points, counter-clockwise (monotone chain).
Polygon Hull(std::vector<glm::vec2> p) {
    // The chain needs the points from left to right, with equal x ordered by y.
    std::sort(p.begin(), p.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Returned as they are; Overlap takes anything under three corners as overlapping nothing.
    if (p.size() < 3)
        return p;
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    Polygon h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Drops the last corner while the turn to the new point is not strictly to the left, which
        // also removes points on a straight edge and duplicates.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f)
            --k;
        h[k++] = p[i];
    }
    // The way back builds the other side of the hull. `t` lies one above the corners already kept,
    // so this pass cannot remove any of the first side.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0f)
            --k;
        h[k++] = p[i - 1];
    }
    // The way back ends on the starting point, so the last entry repeats the first: for a square
    // `k` is 5 and four corners stay.
    h.resize(k - 1);
    return h;
}

// Whether two convex polygons overlap by more than `by` pixels (no separating axis).
bool Overlap(const Polygon& a, const Polygon& b, float by = 1.0f) {
    if (a.size() < 3 || b.size() < 3)
        return false;
    // For convex shapes it is enough to try the directions across the edges of both polygons: if
    // they are apart at all, one of these shows it.
    for (const Polygon* poly : {&a, &b})
        for (std::size_t i = 0; i < poly->size(); ++i) {
            const glm::vec2 e = (*poly)[(i + 1) % poly->size()] - (*poly)[i];
            const glm::vec2 n{-e.y, e.x};
            // Dividing by the length turns the projections into pixels, which the comparison with
            // `by` needs. An edge without length has no direction and is skipped.
            const float len = std::sqrt(n.x * n.x + n.y * n.y);
            if (len <= 0.0f)
                continue;
            float a0 = 1e9f, a1 = -1e9f, b0 = 1e9f, b1 = -1e9f;
            for (glm::vec2 p : a) {
                const float d = (p.x * n.x + p.y * n.y) / len;
                a0 = std::min(a0, d), a1 = std::max(a1, d);
            }
            for (glm::vec2 p : b) {
                const float d = (p.x * n.x + p.y * n.y) / len;
                b0 = std::min(b0, d), b1 = std::max(b1, d);
            }
            // One such direction settles it: stretches 0 to 50 and 49.5 to 90 share half a pixel,
            // so the polygons do not count as overlapping.
            if (std::min(a1, b1) - std::max(a0, b0) <= by)
                return false;
        }
    return true;
}

// The level map's dots: none covers its neighbour with its disc or its stars (the focused one is
// drawn larger), and the focused dot and its neighbours show whole between the view's bars.
std::vector<std::string> MapFaults(engine::World& world, const std::string& where) {
    std::vector<std::string> faults;
    MapManager* map = MapManager::Instance();
    ViewManager* views = ViewManager::Instance();
    const engine::Camera* camera = engine::Camera::main(world);
    // Most stops of the tour are not the map, so a missing or hidden level view means no faults,
    // not an error.
    if (!map || !views || !camera || !views->LevelViewController() ||
        !views->LevelViewController()->object().activeInHierarchy())
        return faults;
    const auto& screen = world.services().get<engine::Screen>();
    const Screen s{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    struct Dot {
        int level;
        Box box;
        std::vector<Polygon> parts;  // the disc and each star, as drawn on the screen
    };
    std::vector<Dot> dots;
    for (const auto& item : map->levelItems) {
        if (!item || !item->visual() || !item->object().activeInHierarchy())
            continue;
        Dot dot{item->Level(), {{1e9f, 1e9f, -1e9f, -1e9f}}, {}};
        // Each mesh keeps its own hull. One hull around the disc and the stars would also fill the
        // gaps between them and report neighbours that touch neither.
        for (const auto* mesh : item->visual()->getComponentsInChildren<engine::MeshRenderer>()) {
            if (!mesh->mesh || !mesh->enabled())
                continue;
            std::vector<glm::vec2> points;
            // The vertices themselves are projected, not the corners of the bounds, so the outline
            // follows the round disc and not a square around it.
            for (const engine::Vertex& v : mesh->mesh->vertices) {
                const glm::vec3 p = camera->worldToScreenPoint(mesh->object().transformPoint(v.position));
                points.emplace_back(p.x, p.y);
                glm::vec4& b = dot.box.b;
                b = {std::min(b.x, p.x), std::min(b.y, p.y), std::max(b.z, p.x), std::max(b.w, p.y)};
            }
            dot.parts.push_back(Hull(std::move(points)));
        }
        if (!dot.parts.empty())
            dots.push_back(std::move(dot));
    }
    const Box whole{{0.0f, 0.0f, s.width, s.height}};
    for (std::size_t i = 1; i < dots.size(); ++i) {
        // Pairs are neighbours in the order of `levelItems`; a pair entirely off the screen is not
        // judged.
        if (!whole.overlaps(dots[i].box) && !whole.overlaps(dots[i - 1].box))
            continue;
        bool covered = false;
        for (const Polygon& a : dots[i - 1].parts)
            for (const Polygon& b : dots[i].parts)
                covered = covered || Overlap(a, b);
        if (covered)
            faults.push_back(
                fmt::format("{}: dot {} covers dot {}", where, dots[i - 1].level, dots[i].level));
    }
    // The focused dot and its neighbours (the level played last, the one to play next) show whole
    // between the bars; the strip scrolls the others in.
    const int focused = map->targetItem ? map->targetItem->Level() : 0;
    const engine::Object& view = views->LevelViewController()->object();
    for (const char* bar : {"TopBar", "BottomBar"}) {
        const engine::Object* o = view.find(bar);
        if (!o)
            continue;
        const Box b{engine::ui::UiRect::frameOf(*o).screenBounds()};
        // With dot 7 in focus, dots 6, 7 and 8 are held to this rule, and each must also overlap
        // the screen at all.
        for (const Dot& dot : dots)
            if (std::abs(dot.level - focused) <= 1 && (dot.box.overlaps(b) || !whole.overlaps(dot.box)))
                faults.push_back(fmt::format("{}: dot {} is hidden under the {}", where, dot.level, bar));
    }
    return faults;
}

// The entry for a caller at each stop: `where` begins the lines as the name of the screen, and
// `checkBoard` adds the rules that need a board in play. The lists collected in the walk are
// compared only after it ends, as an element's rivals may come later.
std::vector<std::string> LayoutFaults(engine::World& world, const std::string& where, bool checkBoard) {
    std::vector<std::string> faults;
    UiSystem& ui = UiSystem::ensure(world);
    // Must run first: the rectangles read below are the result of this pass, and after a change of
    // screen size or text they would be out of date.
    ui.layout();
    const auto& screen = world.services().get<engine::Screen>();
    const Screen s{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    const float margin = kSafeMargin * std::min(s.width, s.height);

    std::vector<Shown> interactive, toasts;
    // Everything drawn, in drawing order, and where full-screen backdrops (veils of dialogs) lie in it.
    struct Drawn {
        const engine::Object* object;
        Box box;
        const engine::ui::Label* label;
        bool backdrop;
    };
    std::vector<Drawn> drawn;
    for (Canvas* canvas : ui.canvases()) {
        UiSystem::walk(*canvas, [&](engine::Object& o, const engine::ui::WalkState& state) {
            Box box{state.draw.frame.screenBounds()};
            if (state.draw.clipped) {  // inside a scrolling viewport: only what it shows
                const glm::vec4 c = state.draw.clip;
                // Keeps the part inside the viewport: a row from 100 to 300 in a viewport from 0
                // to 200 counts as 100 to 200. A row scrolled fully out is dropped by the next
                // test.
                box.b = {std::max(box.b.x, c.x), std::max(box.b.y, c.y), std::min(box.b.z, c.z),
                         std::min(box.b.w, c.w)};
                if (box.b.z - box.b.x < 1.0f || box.b.w - box.b.y < 1.0f)
                    return;
            }
            if (o.name() == online::OnlineToast::PanelName)
                toasts.push_back({&o, canvas, box});
            for (const auto& c : o.components()) {
                auto* g = dynamic_cast<engine::ui::Graphic*>(c.get());
                if (!g || !g->enabled() || g->color.w * state.draw.alpha <= 0.01f ||
                    box.b.z - box.b.x < 1.0f || box.b.w - box.b.y < 1.0f)
                    continue;
                auto* label = dynamic_cast<engine::ui::Label*>(g);
                if (label && label->text.empty())
                    continue;
                // A text is represented by its lines, not its rectangle, since rectangles are
                // often larger and something over their empty part hides nothing.
                Box ink = label ? InkBox(*label, state.draw.frame) : box;
                // The lines were measured from the uncut frame, so they need cutting to the
                // viewport on their own.
                if (state.draw.clipped) {
                    const glm::vec4 clip = state.draw.clip;
                    ink.b = {std::max(ink.b.x, clip.x), std::max(ink.b.y, clip.y), std::min(ink.b.z, clip.z),
                             std::min(ink.b.w, clip.w)};
                }
                const Box whole{{0.0f, 0.0f, s.width, s.height}};
                if (whole.overlaps(ink))  // off the screen nothing shows
                    drawn.push_back({&o, ink, label, s.full(box)});
                // A bar along the top or bottom edge of the screen runs from side to side.
                if (!label && !s.full(box) && (box.b.y <= 1.0f || box.b.w >= s.height - 1.0f) &&
                    box.b.z - box.b.x > s.width * 0.5f && box.b.z - box.b.x > 3.0f * (box.b.w - box.b.y) &&
                    (box.b.x > 1.0f || box.b.z < s.width - 1.0f))
                    faults.push_back(
                        fmt::format("{}: the bar {} leaves the screen's edge uncovered ({:.0f} to "
                                    "{:.0f} of {:.0f})",
                                    where, PathOf(o), box.b.x, box.b.z, s.width));
                // One entry per object: the first graphic that draws stands for it.
                break;
            }
            // A second pass over the components, because the one above stops at the first drawn
            // graphic while labels and pressable parts must each be looked at.
            for (const auto& c : o.components()) {
                if (auto* label = dynamic_cast<engine::ui::Label*>(c.get())) {
                    if (!label->enabled() || label->text.empty() ||
                        label->color.w * state.draw.alpha <= 0.01f)
                        continue;
                    // An input field scrolls its text within its box.
                    if (HasAncestorWith(o, [](const engine::Object& p) {
                            return p.getComponent<engine::ui::InputField>() != nullptr;
                        }))
                        continue;
                    if (box.b.z - box.b.x < 0.5f || box.b.w - box.b.y < 0.5f)
                        continue;  // scaled away
                    // The frame's own size is used, in canvas units and uncut, so a row half
                    // scrolled out is not blamed for a text that fits it.
                    const std::string fault = TextFault(*label, state.draw.frame.size);
                    if (!fault.empty())
                        faults.push_back(
                            fmt::format("{}: text \"{}\" ({}) {}", where, label->text, PathOf(o), fault));
                }
                if (auto* sel = dynamic_cast<engine::ui::Selectable*>(c.get())) {
                    // Left out are elements that cannot be pressed now: disabled, not
                    // interactable, blocked from raycasts by the walk's state, or on a canvas that
                    // takes no touches.
                    if (!sel->enabled() || !sel->interactable || state.raycastBlocked ||
                        !canvas->receivesTouches)
                        continue;
                    interactive.push_back({&o, canvas, box});
                }
            }
        });
    }

    // What a player can reach: the raycast's first hit at the element's middle is it or a part of it.
    std::vector<Shown> reachable;
    for (const Shown& e : interactive) {
        if (e.box.b.z - e.box.b.x < 1.0f || e.box.b.w - e.box.b.y < 1.0f)
            continue;
        const std::vector<engine::Object*> hits = ui.raycastAll(e.box.centre());
        // The hit may be a child, such as the label on a button, hence the ancestor test. A button
        // under an open dialog is hit on the dialog instead and drops out, so the screens behind
        // are not compared with it.
        if (!hits.empty() && IsWithin(*hits.front(), *e.object))
            reachable.push_back(e);
    }
    for (std::size_t i = 0; i < reachable.size(); ++i) {
        const Shown& a = reachable[i];
        if (s.full(a.box))
            continue;
        // With a margin of 13 pixels a button starting at x 10 is reported and one starting at 14
        // is not.
        if (a.box.b.x < margin || a.box.b.y < margin || a.box.b.z > s.width - margin ||
            a.box.b.w > s.height - margin)
            faults.push_back(fmt::format(
                "{}: {} reaches outside the safe screen ({:.0f}, {:.0f} to {:.0f}, {:.0f} "
                "on {:.0f} x {:.0f})",
                where, PathOf(*a.object), a.box.b.x, a.box.b.y, a.box.b.z, a.box.b.w, s.width, s.height));
        // Starting at `i + 1` compares each pair once, so an overlap gives one line and not two.
        for (std::size_t j = i + 1; j < reachable.size(); ++j) {
            const Shown& b = reachable[j];
            // A button inside a larger pressable area overlaps it by design.
            if (s.full(b.box) || IsWithin(*a.object, *b.object) || IsWithin(*b.object, *a.object))
                continue;
            if (a.box.overlaps(b.box))
                faults.push_back(
                    fmt::format("{}: {} overlaps {}", where, PathOf(*a.object), PathOf(*b.object)));
        }
    }
    // No text is drawn over by something else, unless a veil lies between (a dialog over a screen).
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& t = drawn[i];
        // The map's numbers scroll with their dots under the bars; the dots are checked apart.
        if (!t.label || t.backdrop || HasAncestorWith(*t.object, [](const engine::Object& p) {
                return p.name() == LevelItemController::LabelCanvasName;
            }))
            continue;
        // Later entries are drawn over earlier ones, so only what follows the text can cover it.
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const Drawn& g = drawn[j];
            // Past a full-screen backdrop the rest belongs to a dialog in front, which is meant to
            // cover the text.
            if (g.backdrop)
                break;
            if (IsWithin(*g.object, *t.object) || IsWithin(*t.object, *g.object) ||
                !t.box.overlaps(g.box, 2.0f))
                continue;
            if (g.label && g.label->text == t.label->text)
                continue;  // its shadow or outline
            faults.push_back(fmt::format("{}: text \"{}\" ({}) is drawn over by {}", where, t.label->text,
                                         PathOf(*t.object), PathOf(*g.object)));
            // One line per text is enough, however many things lie over it.
            break;
        }
    }
    // A toast floats over the screen without hiding what can be pressed on it, even over a veil
    // (its texts are kept clear by the rule above unless a veil dims them).
    for (const Shown& toast : toasts) {
        // Anything on the toast's own canvas is left out, so a toast is not reported for covering
        // its own parts.
        auto below = [&](const Shown& e) {
            return e.canvas != toast.canvas && !IsWithin(*e.object, *toast.object);
        };
        for (const Shown& e : reachable)
            if (below(e) && !s.full(e.box) && toast.box.overlaps(e.box))
                faults.push_back(
                    fmt::format("{}: the message over the screen covers {}", where, PathOf(*e.object)));
    }
    std::vector<std::string> map = MapFaults(world, where);
    faults.insert(faults.end(), map.begin(), map.end());
    if (checkBoard) {
        std::vector<std::string> board = BoardCoverFaults(world, where);
        faults.insert(faults.end(), board.begin(), board.end());
        const GridManager* grid = GridManager::Instance();
        const engine::Camera* camera = engine::Camera::main(world);
        // A missing grid or camera has already been reported by BoardCoverFaults, so the door
        // check is simply left out here.
        if (grid && camera)
            for (const std::string& fault : DoorSightFaults(*grid, *camera))
                faults.push_back(where + ": " + fault);
    }
    return faults;
}

namespace {

// Made-up documents that let the sign-in view and its terms pop-up open without a server. The
// terms have two paragraphs so that their layout is exercised too.
online::LoginLegalBundleResponseData SampleBundle() {
    online::LoginLegalDocumentData terms;
    terms.document_type = "terms_of_service";
    terms.title = "Terms of Service";
    terms.version = "2.1";
    terms.effective_at = "2026-01-01";
    terms.raw_text = "These terms apply whenever you play.\n\nPlease read them carefully and keep a copy.";
    online::LoginLegalDocumentData privacy;
    privacy.document_type = "privacy_policy";
    privacy.title = "Privacy Policy";
    privacy.raw_text = "We keep what the game needs.";
    online::LoginLegalBundleResponseData bundle;
    bundle.policy_set_id = "layout-1";
    // The list has to be created before documents can be added through it.
    bundle.documents.emplace();
    bundle.documents->emplace_back(std::move(terms));
    bundle.documents->emplace_back(std::move(privacy));
    return bundle;
}

// Destroys the toasts on show, so the next stop starts without them.
void ClearToasts(engine::World& world) {
    // Goes through a copy of the child list, because destroying a child may change the list being
    // walked.
    if (engine::Object* canvas = world.find(online::OnlineToast::CanvasName))
        for (engine::Object* child : std::vector<engine::Object*>(canvas->children()))
            child->destroy();
}

}  // namespace

// Needs `step` and `stop` set and the home scene already started, as the view manager is used
// without a check. Each screen is opened by the calls its buttons make or by its own static
// functions, left to settle, reported through `stop` and closed again before the next, so that one
// stop's view does not disturb another's.
void ScreenTour::run(engine::World& world) {
    ViewManager& views = *ViewManager::Instance();
    // A second and a half for opening animations to finish, so the boxes are read at rest.
    auto settle = [this] { step(1.5); };

    settle();
    stop("home", false);

    HomeViewController* home = views.HomeViewController();
    home->OnClickSettingButton();
    settle();
    stop("settings", false);
    home->settingPanel()->OnClickCloseButton();
    step(0.5);

    online::GiftCodeView::OpenView();
    settle();
    stop("gift-code", false);
    online::GiftCodeView::CloseView();
    step(0.5);

    home->OnClickShopButton();
    settle();
    stop("store", false);
    online::PaymentWaitingOverlay::Show(online::ConfigCtrl::GetStringByKey("payment_processing"));
    step(0.5);
    stop("payment", false);
    online::PaymentWaitingOverlay::Hide();
    online::TopLayerView::FloatingText("payment_canceled");
    // A short wait: the toast must be laid out but still be on the screen when the stop is made.
    step(0.3);
    stop("toast-store", false);
    ClearToasts(world);
    online::TopLayerView::FloatingText("purchase_start_failed");  // a row's buy press that could not start
    step(0.3);
    stop("tip-store", false);
    ClearToasts(world);
    views.OnShowView(ViewType::HOME_VIEW);
    step(1.0);

    // Lives until the end of the tour, so the pointer handed to the gateway stays valid for as
    // long as the sign-in stops use it.
    const online::LoginLegalBundleResponseData bundle = SampleBundle();
    online::LoginGateway* gateway = online::LoginGateway::EnsureInstance();
    gateway->SetLegalBundle(&bundle);
    gateway->Show([] {}, online::ConfigCtrl::GetStringByKey("google_login_status_prompt"));
    settle();
    stop("sign-in", false);
    gateway->OnClickSignIn();  // without the box ticked: the "accept the terms" message
    step(0.3);
    stop("toast-sign-in", false);
    ClearToasts(world);
    gateway->OpenLegalDocument(gateway->TermsDocument());
    settle();
    stop("terms", false);
    gateway->CloseLegalPopup();
    gateway->Hide();
    step(0.5);

    online::LoadingView::OpenView();
    settle();
    stop("loading-card", false);
    online::LoadingView::CloseView();
    step(0.5);

    home->OnClickPlayButton();
    // Waits at most 600 steps of a sixtieth, ten seconds. The loop simply ends if the scene never
    // comes, so the tour cannot hang.
    for (int i = 0; i < 600 && world.scenes().activeScene() != GameSetup::LevelScene; ++i)
        step(1.0 / 60.0);
    step(2.0);
    stop("map", false);
    LevelViewController* levelView = views.LevelViewController();
    levelView->ShowConfirmPanel(PlayerDataHandler::GetCurrentLevel());
    step(0.5);
    stop("level-confirm", false);
    levelView->OnClickCloseButton();

    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int level = levels[i];
        // The tutorial is marked as not watched for the first level only, and before its scene
        // loads, so that its panel comes up there.
        if (i == 0) {
            PlayerData record = PlayerDataHandler::LoadData();
            record.WatchedTutorial = 0;
            PlayerDataHandler::SaveData(record);
        }
        // Stored before the load so that the play scene is built for this level.
        PlayerDataHandler::UpdateTargetLevel(level);
        world.scenes().loadScene(GameSetup::IngameScene);
        // From the second level on, the play scene is already the active one, so the pending flag
        // is what makes the loop wait for the new build.
        for (int f = 0; f < 600 && (world.scenes().activeScene() != GameSetup::IngameScene ||
                                    world.scenes().loadPending());
             ++f)
            step(1.0 / 60.0);
        settle();
        const std::string name = fmt::format("play-{}", level);
        stop(i == 0 ? name + "-tutorial" : name, true);
        auto* hud = dynamic_cast<IngameViewController*>(views.IngameViewController());
        // Without the play view there are no tools to prompt for, and the tour goes on with the
        // next level.
        if (!hud)
            continue;
        // Two clicks take the tutorial off before the tool prompts are opened, which would
        // otherwise be measured with it on top.
        if (i == 0 && hud->TutorialPanel() && hud->TutorialPanel()->object().activeInHierarchy()) {
            hud->TutorialPanel()->OnClick();
            hud->TutorialPanel()->OnClick();
            step(0.2);
        }
        for (PowerUpType type : {PowerUpType::Saw, PowerUpType::Hammer, PowerUpType::Key, PowerUpType::Cooler,
                                 PowerUpType::Magnet}) {
            BoostButtonController* button = hud->Button(type);
            if (!button)
                continue;
            hud->ShowMessagePanel(button);
            step(0.6);
            // The board is checked here too, since a prompt is part of the play view and must
            // leave the cells and doors clear.
            stop(fmt::format("{}-prompt-{}", name, ToString(type)), true);
            hud->CloseMessagePanel(false);
        }
        // Only after the last level, as the revive and end-game views take the place of play.
        // Their stops pass false because they may cover the board.
        if (i + 1 == levels.size()) {
            views.OnShowView(ViewType::REVIVE_VIEW);
            step(1.2);
            stop(name + "-revive", false);
            views.OnShowView(ViewType::ENDGAME_VIEW);
            settle();
            stop(name + "-end-game", false);
        }
    }
}

}  // namespace Quillory::testing
