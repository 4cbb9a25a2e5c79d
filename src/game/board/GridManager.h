#pragma once
// The board of a play scene: builds it from the level (one cell record and one floor tile per grid
// cell, the pieces, the doors), keeps which piece stands on which cell, converts between cells and
// world positions, picks pieces up and decides where a piece may stand.
//
// One per play scene, reached through Instance() (the newest replaces an older one). The play
// controller owns the level record and calls OnInit once per attempt; every board object comes
// from the PoolManager of the scene.
#include <functional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "game/board/CellCoord.h"
#include "game/board/CellData.h"
#include "game/board/CellStateSnapshot.h"
#include "game/board/DoorSide.h"
#include "game/board/LevelData.h"

namespace Quillory {

class BlockController;
class DoorController;
class IBoardHost;
class MagnetController;
class PieceController;

class GridManager : public engine::Singleton<GridManager, engine::SingletonPolicy::Replace> {
  public:
    // Configured on the scene object.
    glm::vec3 gridOffset{0.0f};           // world position of the board's centre; y is the cells' height
    float touchDistanceThreshold = 0.6f;  // how far from a cell's centre a touch still hits it
    float tileSpacing = 1.0f;             // distance between neighbouring cell centres

    float TileSpacing() const { return tileSpacing; }

    // Scene assets set "gridOffset" ([x, y, z]), "touchDistanceThreshold" and "tileSpacing" (above 0).
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

    // Builds the board of the level: cells and tiles row by row, then the pieces in level order,
    // then the doors in level order. Nothing happens for an absent level or one without a grid.
    // The level must outlive the board (the play controller keeps it for the attempt).
    void OnInit(const LevelData* level);

    // The play controller hosting this board (absent: the board plays alone). The host must
    // withdraw (SetHost(nullptr)) before it goes.
    void SetHost(IBoardHost* value) { host = value; }
    IBoardHost* Host() const { return host; }
    // The host of the scene's board, for board objects that hold no board pointer; absent without a
    // board or a host.
    static IBoardHost* CurrentHost() {
        const GridManager* grid = Instance();
        return grid ? grid->host : nullptr;
    }

    void OccupyCells(PieceController* piece, const std::vector<CellCoord>& cells);
    // Frees every current cell of the piece, whoever occupies it.
    void FreeCells(PieceController* piece);
    // Frees the cells of the piece on the cell and starts its drag; absent when the cell is absent
    // or free. Callers refuse pieces with a locked block before asking.
    PieceController* TryPickUpPiece(CellData* cell, const glm::vec3& touchPoint);
    // Whether the piece may stand on exactly these cells: each inside the grid, enabled, and free or
    // the piece's own. An empty list may.
    bool CanPlacePiece(const PieceController* piece, const std::vector<CellCoord>& cells) const;
    // The door test after a drop: the first of the piece's cells (in its order) that is the cell of
    // a door of the piece's colour starts the exit routine through that door, which calls callback
    // when it ends. Without such a cell callback (optional) is called at once.
    void CheckDoorInteraction(PieceController* piece, std::function<void()> callback);

    glm::vec3 GridToWorldPosition(std::int32_t x, std::int32_t y) const;
    glm::vec3 GridToWorldPosition(CellCoord c) const { return GridToWorldPosition(c.x, c.y); }
    // The nearest cell, halves rounded to even; may lie outside the grid.
    CellCoord WorldToGridPosition(const glm::vec3& p) const;
    // The cell a touch hits: the nearest one, when the touch is within touchDistanceThreshold of its
    // centre on the horizontal plane.
    CellData* GetCellFromWorldPosition(const glm::vec3& p);
    CellData* GetCellAt(CellCoord c);
    const CellData* GetCellAt(CellCoord c) const;

    // Tools, applied by the play controller at a tap's screen point once it has taken the player's
    // control; callback(true) reports the tool used, callback(false) not (nothing changed). The
    // animations run as routines of this manager. (GridManagerSaw.cpp, GridManagerTools.cpp)
    //
    // The saw cuts the tapped block's piece in two at the end of its 2.65 s animation.
    void HandleSaw(glm::vec2 screenPos, std::function<void(bool)> callback);
    // Replaces the cut piece by two new pieces of its colour on the given cells, their blocks taking
    // the states and decay times of the snapshots at their cells. The first bounces at once, the
    // second 0.5 s later.
    void ExecuteSplit(PieceController* original, const std::vector<CellCoord>& leftPositions,
                      const std::vector<CellCoord>& rightPositions,
                      const std::vector<CellStateSnapshot>& snapshots);
    // The hammer breaks the ice of a tapped Frozen block 0.65 s later and repeats its piece's door
    // test, so a piece waiting at its door lets its last cups go (and may end the level).
    void HandleHammer(glm::vec2 screenPos, std::function<void(bool)> callback);
    // The key opens a tapped Locked block 1.9 s later.
    void HandleKey(glm::vec2 screenPos, std::function<void(bool)> callback);
    // The cooler puts out a tapped Decay block 1.65 s later (one that already burned stays as it is).
    void HandleCooler(glm::vec2 screenPos, std::function<void(bool)> callback);
    // The magnet, tapped within 2 units of a door, pulls the cups of every piece of the door's
    // colour out through it 0.65 s later; the pieces without a state block leave with them.
    void HandleMagnet(glm::vec2 screenPos, std::function<void(bool)> callback);
    // The block a tap hits: a 0.3 sphere swept 100 units along the main camera's ray through the
    // screen point; absent without a camera, without a hit, or when the first hit is not a block.
    BlockController* GetTappedBlock(glm::vec2 screenPos);
    // The first piece on the board that has the block.
    PieceController* GetPieceOfBlock(const BlockController* block) const;

    const LevelData* currentLevel = nullptr;
    // Pieces on the board in creation order: level order, then pieces made by splits.
    std::vector<PieceController*> activePieces;
    // Doors on the board, in level order.
    std::vector<DoorController*> activeDoors;
    // One record per grid cell, row by row (index x + y * width).
    const std::vector<CellData>& GridCells() const { return gridCells; }

  private:
    // Takes the player's control, launches the cups of the piece's non-frozen blocks 0.1 s apart,
    // nearest to the door first, and waits for every hop. A piece with no frozen block then leaves
    // the board (the last one ends the level 1 s later); one with frozen blocks stays with their
    // cups and its decay resumes. Runs on the board manager.
    engine::Routine CRStaggerCupsExit(engine::Ref<PieceController> piece, engine::Ref<DoorController> door,
                                      std::function<void()> callback);
    // Launches the pullable cups of each piece in turn, 0.1 s apart and nearest to the door first,
    // waits for their hops, lets the pieces without a state block leave, puts the magnet away and
    // reports; when the board is empty the level is decided 1 s later.
    engine::Routine CRMagnetCupsExit(std::vector<engine::Ref<PieceController>> pieces,
                                     engine::Ref<DoorController> door, engine::Ref<MagnetController> magnet,
                                     std::function<void(bool)> callback);
    PieceController* SpawnSplitPiece(const std::vector<CellCoord>& positions, PuzzleColor color,
                                     const std::vector<CellStateSnapshot>& snapshots);
    static DoorSide GetBorderSide(CellCoord pos, const GridData& grid);
    void BuildCells(const GridData& grid);
    void BuildPieces(const LevelData& level);
    void BuildDoors(const LevelData& level, const GridData& grid);
    bool Contains(CellCoord c) const { return c.x >= 0 && c.x < width_ && c.y >= 0 && c.y < height_; }
    std::size_t IndexOf(CellCoord c) const {
        return static_cast<std::size_t>(c.x) +
               static_cast<std::size_t>(c.y) * static_cast<std::size_t>(width_);
    }

    std::vector<CellData> gridCells;
    const GridData* grid_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    IBoardHost* host = nullptr;
};

}  // namespace Quillory
