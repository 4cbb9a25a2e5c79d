/*
 * Builds a level's board and keeps track of which piece stands on which cell. OnInit fills
 * gridCells first, then enters pieces and doors into it. Picking up a piece empties its cells, and
 * CanPlacePiece tests a target against the same cells. When a piece covers a door of its colour,
 * CheckDoorInteraction starts a routine that sends out the cups, waits for their notices and then
 * removes the piece, or keeps it if frozen cups remain. The board refers to the level and its grid
 * without copying them, so both must outlive it.
 */
#include "game/board/GridManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "game/board/BlockController.h"
#include "game/board/CupController.h"
#include "game/board/DoorController.h"
#include "game/board/IBoardHost.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/board/TileController.h"

namespace Quillory {

namespace {

// A missing key is a success that leaves out alone, so the value the caller put there acts as the
// default.
bool ReadFloat(const nlohmann::ordered_json& props, const char* key, float& out, std::string& error) {
    auto it = props.find(key);
    if (it == props.end())
        return true;
    if (!it->is_number()) {
        error = fmt::format("\"{}\" must be a number", key);
        return false;
    }
    out = it->get<float>();
    return true;
}

}  // namespace

// New values are collected in locals and stored only once all checks have passed, so a refused set
// of properties changes nothing.
bool GridManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    glm::vec3 offset = gridOffset;
    if (auto it = props.find("gridOffset"); it != props.end()) {
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
            !(*it)[2].is_number()) {
            error = "\"gridOffset\" must be an array of three numbers";
            return false;
        }
        offset = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    }
    float threshold = touchDistanceThreshold;
    float spacing = tileSpacing;
    if (!ReadFloat(props, "touchDistanceThreshold", threshold, error) ||
        !ReadFloat(props, "tileSpacing", spacing, error))
        return false;
    // Written as a negated comparison so that NaN is refused too. WorldToGridPosition divides by
    // this value.
    if (!(spacing > 0.0f)) {
        error = "\"tileSpacing\" must be above 0";
        return false;
    }
    gridOffset = offset;
    touchDistanceThreshold = threshold;
    tileSpacing = spacing;
    return true;
}

// Without a level or grid the present board is left standing.
void GridManager::OnInit(const LevelData* level) {
    if (!level || !level->GridData())
        return;
    // Tested once here because the three build steps dereference the instance without a test of
    // their own.
    PoolManager* pools = PoolManager::Instance();
    if (!pools) {
        engine::log::error("GridManager: no PoolManager in the scene, the board is not built");
        return;
    }
    currentLevel = level;
    const GridData& grid = *level->GridData();
    // Cells must come first: pieces are entered into them, and a door opens the border of a tile
    // that BuildCells has just set up.
    BuildCells(grid);
    BuildPieces(*level);
    BuildDoors(*level, grid);
}

void GridManager::BuildCells(const GridData& grid) {
    // The tiles of an earlier build serve the new cells first, in order, without leaving the scene;
    // the ones left over go back to the pool, so a rebuild does not leave a second floor.
    std::vector<TileController*> earlier;
    earlier.reserve(gridCells.size());
    for (CellData& cell : gridCells) {
        if (TileController* tile = cell.tileController.get()) {
            // The cell this points to is destroyed by the clear below, so the link is cut while
            // the tile waits for its new cell.
            tile->cellData = nullptr;
            earlier.push_back(tile);
        }
    }
    gridCells.clear();
    grid_ = &grid;
    // Set before any tile is placed, since GridToWorldPosition centres the board with these two.
    width_ = grid.width;
    height_ = grid.height;
    gridCells.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Row by row with x running fastest: on a board 5 wide, cell (2, 1) lands at index 7. All
    // cells are added before the next loop gives tiles their addresses; adding more later could
    // move them and leave the tiles with stale pointers.
    for (std::int32_t y = 0; y < height_; ++y)
        for (std::int32_t x = 0; x < width_; ++x)
            gridCells.emplace_back(x, y);

    PoolManager& pools = *PoolManager::Instance();
    std::size_t reused = 0;
    for (CellData& cell : gridCells) {
        // With 12 earlier tiles and 9 cells, the first 9 are reused and the last 3 are hidden
        // below. If the pool has none to give, the cell stays without a tile but can still be
        // occupied.
        TileController* tile = reused < earlier.size() ? earlier[reused++] : pools.GetTileController();
        if (!tile)
            continue;
        tile->object().setPosition(GridToWorldPosition(cell.position));
        tile->object().setActive(true);
        tile->OnInit(&cell, grid);
        cell.tileController = tile;
    }
    for (std::size_t i = reused; i < earlier.size(); ++i)
        earlier[i]->object().setActive(false);
}

void GridManager::BuildPieces(const LevelData& level) {
    // The old pieces need no FreeCells, because BuildCells has already replaced every cell with an
    // empty one.
    for (PieceController* piece : activePieces)
        if (piece)
            piece->OnDespawn();
    activePieces.clear();
    PoolManager& pools = *PoolManager::Instance();
    for (const BlockData& data : level.blocks) {
        PieceController* piece = pools.GetPieceController();
        if (!piece)
            continue;
        piece->object().setActive(true);
        piece->OnInit(data, this);
        // Authored pieces are not checked for overlap: a later piece takes over a shared cell.
        OccupyCells(piece, data.positions);
        activePieces.push_back(piece);
    }
}

void GridManager::BuildDoors(const LevelData& level, const GridData& grid) {
    for (DoorController* door : activeDoors)
        if (door)
            door->OnDespawn();
    activeDoors.clear();
    PoolManager& pools = *PoolManager::Instance();
    for (const DoorData& data : level.doors) {
        // A door outside the grid is dropped; one on a disabled cell is still built.
        if (!grid.IsValidPosition(data.position))
            continue;
        const DoorSide side = GetBorderSide(data.position, grid);
        DoorController* door = pools.GetDoorController();
        if (!door)
            continue;
        door->object().setActive(true);
        door->OnInit(data, GridToWorldPosition(data.position), side);
        activeDoors.push_back(door);
        // Must follow the tile's own OnInit in BuildCells, so that the opening is made in the
        // border of this build.
        if (CellData* cell = GetCellAt(data.position))
            if (TileController* tile = cell->tileController.get())
                tile->DisableBorderForDoor(side);
    }
}

// The columns are tested before the rows, so a corner belongs to Left or Right: (0, 0) gives Left
// and not Bottom.
DoorSide GridManager::GetBorderSide(CellCoord pos, const GridData& grid) {
    const std::int32_t w = grid.width;
    const std::int32_t h = grid.height;
    if (pos.x == 0)
        return DoorSide::Left;
    if (pos.x == w - 1)
        return DoorSide::Right;
    if (pos.y == 0)
        return DoorSide::Bottom;
    if (pos.y == h - 1)
        return DoorSide::Top;
    // A door inside the board faces its nearest side; ties in the order left, right, bottom, top.
    const std::int32_t left = pos.x;
    const std::int32_t right = w - 1 - pos.x;
    const std::int32_t bottom = pos.y;
    const std::int32_t top = h - 1 - pos.y;
    // The strict comparisons keep the earlier side on a tie. On a 7 x 7 board, (3, 2) has
    // distances 3, 3, 2 and 4 and gives Bottom, while (3, 3) has 3 on all sides and stays Left.
    DoorSide side = DoorSide::Left;
    std::int32_t best = left;
    if (right < best)
        side = DoorSide::Right, best = right;
    if (bottom < best)
        side = DoorSide::Bottom, best = bottom;
    if (top < best)
        side = DoorSide::Top, best = top;
    return side;
}

void GridManager::OccupyCells(PieceController* piece, const std::vector<CellCoord>& cells) {
    for (CellCoord c : cells)
        if (CellData* cell = GetCellAt(c))
            cell->Occupy(piece);
}

// Works from the positions the piece reports now, so it has to run before they change.
void GridManager::FreeCells(PieceController* piece) {
    if (!piece)
        return;
    for (CellCoord c : piece->CurrentGridPositions())
        if (CellData* cell = GetCellAt(c))
            cell->Free();
}

PieceController* GridManager::TryPickUpPiece(CellData* cell, const glm::vec3& touchPoint) {
    if (!cell)
        return nullptr;
    PieceController* piece = cell->occupyingPiece.get();
    if (!piece)
        return nullptr;
    // Freed before the piece reacts to the touch, while its positions are still the cells it
    // occupies. The piece stays in activePieces while it is held.
    FreeCells(piece);
    piece->OnTouch(touchPoint);
    return piece;
}

// An empty list passes, with or without a board. Any cell off the grid or on a hole refuses the
// whole placement.
bool GridManager::CanPlacePiece(const PieceController* piece, const std::vector<CellCoord>& cells) const {
    if (!grid_)
        return cells.empty();
    for (CellCoord c : cells) {
        if (!grid_->IsValidPosition(c) || !grid_->IsEnabled(c))
            return false;
        const CellData* cell = GetCellAt(c);
        if (!cell)
            return false;
        const PieceController* occupant = cell->occupyingPiece.get();
        // The piece's own cells do not block it, so it may be tested against a place that overlaps
        // where it stands.
        if (occupant && occupant != piece)
            return false;
    }
    return true;
}

// The callback runs once either way: at the end of the exit routine if a door takes the piece,
// otherwise right here. Cells are tried in the piece's order, and the first with a door record of
// its colour and a live door decides.
void GridManager::CheckDoorInteraction(PieceController* piece, std::function<void()> callback) {
    if (piece && currentLevel) {
        for (CellCoord cell : piece->CurrentGridPositions()) {
            auto record = std::find_if(currentLevel->doors.begin(), currentLevel->doors.end(),
                                       [cell](const DoorData& d) { return d.position == cell; });
            if (record == currentLevel->doors.end() || record->color != piece->BlockData().color)
                continue;
            auto door = std::find_if(activeDoors.begin(), activeDoors.end(), [cell](const DoorController* d) {
                return d && d->GridPosition() == cell;
            });
            if (door == activeDoors.end())
                continue;
            // The callback is moved into the routine, so the return must follow; the call below
            // would find it emptied.
            startRoutine(CRStaggerCupsExit(piece, *door, std::move(callback)));
            return;
        }
    }
    if (callback)
        callback();
}

// Piece and door are held as references by value because either may go away during the waits, and
// they are tested again afterwards. Control is stopped at the start and handed back on each way
// out except the last piece's, which ends in AllPiecesFinished.
engine::Routine GridManager::CRStaggerCupsExit(engine::Ref<PieceController> piece,
                                               engine::Ref<DoorController> door,
                                               std::function<void()> callback) {
    if (IBoardHost* play = Host())
        play->StopControl(true);
    // These plain pointers are used only before the first wait; after it the blocks are asked for
    // again.
    const std::vector<BlockController*> blocks = piece->BlockViews();
    // Halted so that a countdown cannot run out while the cups leave. The time left is kept for
    // the restart further down.
    for (BlockController* block : blocks)
        if (block && block->BlockState() == BlockState::Decay)
            block->StopDecayTime();

    std::vector<engine::Ref<CupController>> frozen;
    std::vector<engine::Ref<CupController>> leaving;
    for (BlockController* block : blocks) {
        if (!block)
            continue;
        auto& into = block->BlockState() == BlockState::Frozen ? frozen : leaving;
        // Only cups still on their block: cups sent out by an earlier exit may still be flying.
        for (const auto& cup : block->Cups())
            if (cup && cup->object().activeSelf() && cup->object().isChildOf(&block->object()))
                into.push_back(cup);
    }
    // Cups nearest the door go first, and equally distant ones keep their block order.
    const glm::vec3 doorPos = door->object().position();
    std::stable_sort(leaving.begin(), leaving.end(), [&doorPos](const auto& a, const auto& b) {
        return glm::distance(a->object().position(), doorPos) <
               glm::distance(b->object().position(), doorPos);
    });

    // Shared with the cups, whose notices may come after this routine has ended.
    auto remaining = std::make_shared<int>(static_cast<int>(leaving.size()));
    // The counter starts at the full number, so early arrivals cannot bring it to 0 before the
    // last launch. Launches are 0.1 s apart: five cups start at about 0, 0.1, 0.2, 0.3 and 0.4 s.
    for (const auto& cup : leaving) {
        if (CupController* c = cup.get(); c && door)
            c->OnInit(door->PathPoints(), [remaining] { --*remaining; });
        else
            --*remaining;  // a cup gone before its launch will not report
        co_await engine::WaitForSeconds{0.1};
    }
    // The plain pointer stays valid because this routine holds the shared counter while it waits.
    // With no cups leaving the count is already 0.
    co_await engine::WaitUntil{[r = remaining.get()] { return *r <= 0; }};

    if (!piece) {
        // Put away while its cups flew (a rebuild): nothing is left to leave.
        if (IBoardHost* play = Host())
            play->StopControl(false);
    } else if (frozen.empty()) {
        // The piece leaves the cells and the list before it is put away, so the empty test below
        // counts only the others.
        FreeCells(piece.get());
        std::erase(activePieces, piece.get());
        piece->OnDeactive();
        co_await engine::NextFrame{};
        if (activePieces.empty()) {
            co_await engine::WaitForSeconds{1.0};
            if (IBoardHost* play = Host())
                play->AllPiecesFinished();
        } else if (IBoardHost* play = Host()) {
            play->StopControl(false);
        }
    } else {
        // Frozen cups keep the piece on the board and in its cells, so its decaying blocks carry
        // on from the time they had left.
        for (BlockController* block : piece->BlockViews())
            if (block && block->BlockState() == BlockState::Decay)
                block->ReInitDecay(block->DecayTimeLeft());
        if (IBoardHost* play = Host())
            play->StopControl(false);
    }
    // Reached on every branch, after the waits, so for the last piece the callback comes after
    // AllPiecesFinished.
    if (callback)
        callback();
}

// Centres the board on gridOffset, with grid y running along world z. With spacing 1 and no
// offset, a width of 5 puts x at -2 to 2, and a width of 4 at -1.5 to 1.5.
glm::vec3 GridManager::GridToWorldPosition(std::int32_t x, std::int32_t y) const {
    const float halfW = static_cast<float>(width_ - 1) / 2.0f;
    const float halfH = static_cast<float>(height_ - 1) / 2.0f;
    return {gridOffset.x + tileSpacing * (static_cast<float>(x) - halfW), gridOffset.y,
            gridOffset.z + tileSpacing * (static_cast<float>(y) - halfH)};
}

namespace {

// Nearest integer, exact halves to the even neighbour; values no cell can have map far outside.
std::int32_t RoundHalfToEven(float v) {
    // Infinity and NaN have no integer value to convert to; the negative result is refused by
    // IsValidPosition.
    if (!std::isfinite(v))
        return INT32_MIN;
    const float r = std::nearbyint(v);  // the default rounding mode rounds halves to even
    if (r <= static_cast<float>(INT32_MIN))
        return INT32_MIN;
    // As a float INT32_MAX rounds up to 2^31, so this comparison catches each value too large for
    // the cast.
    if (r >= static_cast<float>(INT32_MAX))
        return INT32_MAX;
    return static_cast<std::int32_t>(r);
}

}  // namespace

// The inverse of GridToWorldPosition, ignoring height. With width 4, spacing 1 and no offset, x =
// 0.6 gives 2.1 and so column 2. The result can lie off the board, so callers must check it.
CellCoord GridManager::WorldToGridPosition(const glm::vec3& p) const {
    const float halfW = static_cast<float>(width_ - 1) / 2.0f;
    const float halfH = static_cast<float>(height_ - 1) / 2.0f;
    return {RoundHalfToEven(halfW + (p.x - gridOffset.x) / tileSpacing),
            RoundHalfToEven(halfH + (p.z - gridOffset.z) / tileSpacing)};
}

CellData* GridManager::GetCellFromWorldPosition(const glm::vec3& p) {
    const CellCoord c = WorldToGridPosition(p);
    if (!grid_ || !grid_->IsValidPosition(c))
        return nullptr;
    CellData* cell = GetCellAt(c);
    if (!cell)
        return nullptr;
    const glm::vec3 centre = GridToWorldPosition(c);
    const float dx = p.x - centre.x;
    const float dz = p.z - centre.z;
    // Being the nearest cell is not enough: with a threshold of 0.4, a point 0.45 off on both axes
    // is about 0.64 from the centre and hits nothing.
    return std::sqrt(dx * dx + dz * dz) <= touchDistanceThreshold ? cell : nullptr;
}

CellData* GridManager::GetCellAt(CellCoord c) {
    // The index test also covers a cell list that is still empty or shorter than the grid.
    return Contains(c) && IndexOf(c) < gridCells.size() ? &gridCells[IndexOf(c)] : nullptr;
}

const CellData* GridManager::GetCellAt(CellCoord c) const {
    // The cast lets both versions share one lookup, which modifies nothing; the result is const
    // again on return.
    return const_cast<GridManager*>(this)->GetCellAt(c);
}

}  // namespace Quillory
