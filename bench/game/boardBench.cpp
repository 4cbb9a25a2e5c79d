// Board build and placement test against the board's size. The busiest shipped board is 50 x 50
// with 300 pieces and 40 doors; smaller boards keep the same density, so both costs should grow
// linearly with the number of cells.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"

namespace {

using namespace Quillory;

// A side x side board with holes every 13th cell, two-cell pieces at 300 per 2500 cells and doors
// spread along the border at 40 per 50 cells of side.
LevelData DenseLevel(int side) {
    LevelData level;
    level.InitializeGrid(side, side);
    level.gridData->FillAll();
    const int cells = side * side;
    const int pieces = 300 * cells / 2500;
    const int stride = cells / std::max(pieces, 1);
    for (int k = 0; k < pieces; ++k) {
        const int i = k * stride;
        const int x = i % side, y = i / side;
        BlockData b(k + 1, static_cast<PuzzleColor>(k % 9));
        b.positions.push_back({x, y});
        if (x + 1 < side)
            b.positions.push_back({x + 1, y});
        level.blocks.push_back(std::move(b));
    }
    for (int i = 3; i < cells; i += 13) {
        const CellCoord c{i % side, i / side};
        if (!level.GetBlockAtPosition(c))
            level.gridData->SetEnabled(c, false);
    }
    const int doors = 40 * side / 50;
    const int perimeter = 4 * (side - 1);
    for (int k = 0; k < doors; ++k) {
        const int p = k * perimeter / std::max(doors, 1);
        const int edge = p / (side - 1), along = p % (side - 1);
        const CellCoord c = edge == 0   ? CellCoord{along, 0}
                            : edge == 1 ? CellCoord{side - 1, along}
                            : edge == 2 ? CellCoord{side - 1 - along, side - 1}
                                        : CellCoord{0, side - 1 - along};
        level.doors.emplace_back(c, static_cast<PuzzleColor>(k % 9));
    }
    return level;
}

struct Board {
    engine::World world;
    PoolManager* pools = world.createObject("Pools")->addComponent<PoolManager>();
    GridManager* grid = world.createObject("Grid")->addComponent<GridManager>();
};

void BM_GridOnInit(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const LevelData level = DenseLevel(side);
    Board board;
    board.grid->OnInit(&level);  // the pools fill once, as on the first build of a scene
    for (auto _ : state) {
        board.grid->OnInit(&level);
        benchmark::DoNotOptimize(board.grid->activePieces.data());
    }
    state.SetComplexityN(side * side);
    state.counters["pieces"] = static_cast<double>(level.blocks.size());
    state.counters["doors"] = static_cast<double>(board.grid->activeDoors.size());
}
BENCHMARK(BM_GridOnInit)->DenseRange(10, 50, 10)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_CanPlacePiece(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const LevelData level = DenseLevel(side);
    Board board;
    board.grid->OnInit(&level);
    PieceController* piece = board.grid->activePieces.front();
    // Every cell the piece could stand on: all are checked and the answer is yes.
    std::vector<CellCoord> cells;
    for (const CellData& c : board.grid->GridCells()) {
        const PieceController* occupant = c.occupyingPiece.get();
        if (level.GridData()->IsEnabled(c.position) && (!occupant || occupant == piece))
            cells.push_back(c.position);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(board.grid->CanPlacePiece(piece, cells));
    state.SetComplexityN(side * side);
}
BENCHMARK(BM_CanPlacePiece)->DenseRange(10, 50, 10)->Complexity(benchmark::oN);

}  // namespace
