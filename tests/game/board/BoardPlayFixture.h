#pragma once
// A play scene without views: pools, a board and a play controller with a small colour table, on a
// stepped clock. Levels are open w x h grids (holes optional) with the pieces and doors a test adds;
// the fixture keeps the level for the board.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "game/board/BlockController.h"
#include "game/board/CupController.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/LevelData.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/play/IngameManager.h"
#include "support/SteppedWorld.h"

namespace Quillory::testing {

inline const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline const glm::vec4 kBlue{0.0f, 0.0f, 1.0f, 1.0f};

inline BlockData Piece(int id, PuzzleColor color, std::vector<CellCoord> cells) {
    BlockData b(id, color);
    b.positions = std::move(cells);
    return b;
}

class BoardPlayFixture : public ::testing::Test {
  protected:
    explicit BoardPlayFixture(double frameTime = 1.0 / 60.0) : world(frameTime) {
        play->puzzleColorConfigs = {{PuzzleColor::Red, kRed}, {PuzzleColor::Blue, kBlue}};
    }

    engine::testing::SteppedWorld world;
    PoolManager* pools = world->createObject("Pools")->addComponent<PoolManager>();
    GridManager* grid = world->createObject("Grid")->addComponent<GridManager>();
    IngameManager* play = world->createObject("Play")->addComponent<IngameManager>();
    LevelData level;

    void Open(int w, int h, std::initializer_list<CellCoord> holes = {}) {
        level = LevelData{};
        level.InitializeGrid(w, h);
        level.gridData->FillAll();
        for (CellCoord c : holes)
            level.gridData->SetEnabled(c, false);
    }
    void Build() {
        grid->SetHost(play);
        grid->OnInit(&level);
    }

    PieceController* PieceAt(CellCoord c) {
        CellData* cell = grid->GetCellAt(c);
        return cell ? cell->occupyingPiece.get() : nullptr;
    }
    PieceController* OnlyPiece() {
        EXPECT_EQ(grid->activePieces.size(), 1u);
        return grid->activePieces.empty() ? nullptr : grid->activePieces.front();
    }
};

}  // namespace Quillory::testing
