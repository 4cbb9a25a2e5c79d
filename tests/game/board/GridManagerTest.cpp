/*
 * Checks how a level becomes a board of cells, tiles, pieces and doors, and how the grid then
 * answers questions about it. Each test hands a level to OnInit and reads the result from the
 * grid's cells and lists and from the pools that supplied the objects. Later tests build again on
 * the same pools to see that objects are reused without keeping traces of the earlier board. The
 * rest cover the step between cells and world positions, touch hits, the picking up and placing of
 * pieces, and settings loaded from a scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "game/board/BoardComponents.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/LevelJson.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/board/TileController.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// The directory is a macro that the build has to define for this test.
const std::string kFixtureRoot = std::string(QUILLORY_TEST_FIXTURE_DIR) + "/levels";

// A level that fails to load is reported here and replaced by an empty one. The test goes on
// without a null dereference and fails at its own size checks.
LevelData FixtureLevel(int n) {
    engine::Resources resources(kFixtureRoot);
    auto level = LevelJson::Load(resources, n);
    EXPECT_TRUE(level) << n;
    return level ? *level : LevelData{};
}

// A w x h level with every cell enabled except the holes.
LevelData OpenLevel(int w, int h, std::initializer_list<CellCoord> holes = {}) {
    LevelData level;
    level.InitializeGrid(w, h);
    // All cells are enabled first and the holes cut afterwards; the other way round the holes
    // would be filled again.
    level.gridData->FillAll();
    for (CellCoord c : holes)
        level.gridData->SetEnabled(c, false);
    return level;
}

BlockData Piece(int id, PuzzleColor color, std::vector<CellCoord> cells) {
    BlockData b(id, color);
    b.positions = std::move(cells);
    return b;
}

// A decoration that is not set counts as hidden. Only the object's own flag is read, so the state
// of its parents does not matter.
bool Shown(const engine::Ref<engine::Object>& o) {
    return o && o->activeSelf();
}

// A board without a play controller. The pools are never handed to the grid; it finds them itself,
// and so they have to exist before OnInit.
class GridManagerTest : public ::testing::Test {
  protected:
    engine::testing::SteppedWorld world;
    PoolManager* pools = world->createObject("Pools")->addComponent<PoolManager>();
    GridManager* grid = world->createObject("Grid")->addComponent<GridManager>();

    // Null for a cell off the board as well as for a cell without a tile.
    TileController* TileAt(CellCoord c) {
        CellData* cell = grid->GetCellAt(c);
        return cell ? cell->tileController.get() : nullptr;
    }
    // Null means a free cell or one off the board; tests that must tell them apart ask the grid
    // for the cell.
    PieceController* OccupantAt(CellCoord c) {
        CellData* cell = grid->GetCellAt(c);
        return cell ? cell->occupyingPiece.get() : nullptr;
    }
};

TEST_F(GridManagerTest, BuildsCellsRowByRowThenPiecesThenDoorsInLevelOrder) {
    const LevelData level = FixtureLevel(1);  // 4 x 3, hole at (1, 1)
    // The grid keeps the address and not a copy, as the next check shows, so the level has to
    // outlive its use by the grid.
    grid->OnInit(&level);
    EXPECT_EQ(grid->currentLevel, &level);

    ASSERT_EQ(grid->GridCells().size(), 12u);
    // Twelve tiles for eleven enabled cells, because the hole takes a tile too.
    ASSERT_EQ(pools->listTileController.Count(), 12u);
    for (int i = 0; i < 12; ++i) {
        // Cells run along x first: index 6 on this board, four wide, is (2, 1).
        const CellCoord c{i % 4, i / 4};
        EXPECT_EQ(grid->GridCells()[static_cast<std::size_t>(i)].position, c);
        TileController* tile = pools->listTileController.Items()[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(tile->gridPos, c);  // tiles are taken in cell order
        // Tile and cell point at each other, and both directions have to agree.
        EXPECT_EQ(tile->cellData, grid->GetCellAt(c));
        EXPECT_EQ(TileAt(c), tile);
        EXPECT_TRUE(tile->object().activeSelf());
        EXPECT_EQ(tile->object().position(), grid->GridToWorldPosition(c));
    }
    EXPECT_FALSE(Shown(TileAt({1, 1})->tileRoot));  // the hole has a tile but no floor
    EXPECT_TRUE(Shown(TileAt({0, 1})->tileRoot));

    ASSERT_EQ(grid->activePieces.size(), 2u);
    EXPECT_EQ(grid->activePieces[0]->BlockData().blockID, 1);
    EXPECT_EQ(grid->activePieces[1]->BlockData().blockID, 2);
    EXPECT_TRUE(grid->activePieces[0]->object().activeSelf());
    EXPECT_EQ(grid->activePieces[0]->Grid(), grid);
    EXPECT_EQ(OccupantAt({0, 0}), grid->activePieces[0]);
    EXPECT_EQ(OccupantAt({1, 0}), grid->activePieces[0]);
    EXPECT_EQ(OccupantAt({3, 1}), grid->activePieces[1]);
    EXPECT_EQ(OccupantAt({2, 0}), nullptr);
    // The piece rests at the mean of its cell centres.
    const glm::vec3 mean = (grid->GridToWorldPosition(0, 0) + grid->GridToWorldPosition(1, 0)) / 2.0f;
    // The cells (0, 0) and (1, 0) lie at x = -1.5 and -0.5, so the piece stands at x = -1.
    EXPECT_EQ(grid->activePieces[0]->object().position(), mean);

    ASSERT_EQ(grid->activeDoors.size(), 2u);
    EXPECT_EQ(grid->activeDoors[0]->GridPosition(), (CellCoord{0, 2}));
    EXPECT_EQ(grid->activeDoors[0]->DoorColor(), PuzzleColor::Blue);
    EXPECT_EQ(grid->activeDoors[0]->object().position(), grid->GridToWorldPosition(0, 2));
    EXPECT_EQ(grid->activeDoors[1]->GridPosition(), (CellCoord{3, 0}));
    EXPECT_TRUE(grid->activeDoors[1]->object().activeSelf());
}

// Pieces claim their cells in level order, so the second piece overwrites the first at (1, 0),
// while the first keeps (0, 0). A cell outside the board does not cost a piece its valid cells.
TEST_F(GridManagerTest, LaterPieceTakesOverASharedCell) {
    LevelData level = OpenLevel(4, 4);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}}),
                    Piece(2, PuzzleColor::Blue, {{1, 0}, {1, 1}}),
                    Piece(3, PuzzleColor::Green, {{2, 2}, {9, 9}})};  // a cell off the board is skipped
    grid->OnInit(&level);
    EXPECT_EQ(OccupantAt({0, 0}), grid->activePieces[0]);
    EXPECT_EQ(OccupantAt({1, 0}), grid->activePieces[1]);
    EXPECT_EQ(OccupantAt({2, 2}), grid->activePieces[2]);
}

// Covers the three things a build cannot do without. In each case the grid has to stay empty
// instead of being built halfway.
TEST_F(GridManagerTest, NothingIsBuiltWithoutALevelGridOrPools) {
    grid->OnInit(nullptr);
    LevelData noGrid;
    noGrid.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}})};
    grid->OnInit(&noGrid);
    // The level without a grid is turned down before it is stored, and the pools have not been
    // touched either.
    EXPECT_EQ(grid->currentLevel, nullptr);
    EXPECT_TRUE(grid->GridCells().empty());
    EXPECT_EQ(pools->listTileController.Count(), 0u);
    EXPECT_EQ(pools->listPieceController.Count(), 0u);

    pools->object().destroy();
    // The capture has to be in place before the build, or the error would be logged unseen. The
    // level itself is valid, so the pools are all that is lacking.
    engine::log::LogCapture log;
    const LevelData level = OpenLevel(3, 3);
    grid->OnInit(&level);
    EXPECT_TRUE(grid->GridCells().empty());
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "no PoolManager"));
}

// Builds the same level twice and then a smaller one. The pool counts must not grow, and the
// objects in use must match the board of the moment.
TEST_F(GridManagerTest, RebuildReusesTheSameObjects) {
    const LevelData level = FixtureLevel(2);  // 5 x 4
    grid->OnInit(&level);
    PieceController* piece = grid->activePieces[0];
    grid->OnInit(&level);
    // Still 20 tiles for 5 x 4 cells after two builds; a build that did not give its tiles back
    // first would need 40.
    EXPECT_EQ(pools->listTileController.Count(), 20u);
    EXPECT_EQ(pools->listPieceController.Count(), 1u);
    EXPECT_EQ(pools->listDoorController.Count(), 3u);
    ASSERT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(grid->activePieces[0], piece);
    EXPECT_EQ(grid->activeDoors.size(), 3u);
    int activeTiles = 0;
    for (const auto& t : pools->listTileController.Items())
        activeTiles += t->object().activeSelf() ? 1 : 0;
    EXPECT_EQ(activeTiles, 20);
    EXPECT_EQ(OccupantAt({2, 2}), piece);

    // A smaller board leaves the surplus tiles free, pointing at no cell.
    const LevelData small = OpenLevel(3, 3);
    grid->OnInit(&small);
    EXPECT_EQ(pools->listTileController.Count(), 20u);
    int freeTiles = 0;
    for (const auto& t : pools->listTileController.Items())
        if (!t->object().activeSelf()) {
            ++freeTiles;
            // The cells belong to the board that was replaced, so a free tile that kept its
            // pointer would refer to a cell that is gone.
            EXPECT_EQ(t->cellData, nullptr);
        }
    // 20 tiles in the pool less the 9 that a 3 x 3 board uses.
    EXPECT_EQ(freeTiles, 11);
    EXPECT_TRUE(grid->activePieces.empty());
    // No piece is on the new board, so the pooled one has to be hidden as well as dropped from the
    // list.
    EXPECT_FALSE(piece->object().activeSelf());
}

// The side a door faces, seen through its turn and the border its tile opens.
TEST_F(GridManagerTest, DoorsFaceTheirBorderSide) {
    // A door faces the border it is nearest to, and ties go to left, right, bottom, top in that
    // order. At (2, 3) on 6 x 5 the distances are 2, 3, 1 to the top and 3 to the bottom, so it
    // faces the top.
    const struct {
        int w, h;
        CellCoord door;
        DoorSide side;
    } cases[] = {
        {3, 3, {1, 1}, DoorSide::Left},    // all four distances 1: left wins
        {5, 4, {2, 1}, DoorSide::Bottom},  // left 2, right 2, bottom 1, top 2
        {5, 5, {3, 1}, DoorSide::Right},   // right and bottom 1: right before bottom
        {7, 3, {3, 1}, DoorSide::Bottom},  // bottom and top 1: bottom before top
        {6, 5, {2, 3}, DoorSide::Top},     // left 2, right 3, bottom 3, top 1
        {4, 4, {0, 0}, DoorSide::Left},    // corners face left or right
        {4, 4, {3, 3}, DoorSide::Right},  {4, 4, {0, 3}, DoorSide::Left}, {4, 4, {3, 0}, DoorSide::Right},
        {5, 4, {2, 0}, DoorSide::Bottom}, {5, 4, {2, 3}, DoorSide::Top},
    };
    // The turn expected for each side: an unturned door faces the top, and positive angles run
    // clockwise from there through right and bottom.
    const struct {
        DoorSide side;
        float yaw;
    } turns[] = {{DoorSide::Top, 0.0f},
                 {DoorSide::Bottom, 180.0f},
                 {DoorSide::Left, 270.0f},
                 {DoorSide::Right, 90.0f}};
    for (const auto& c : cases) {
        LevelData level = OpenLevel(c.w, c.h);
        level.doors = {DoorData(c.door, PuzzleColor::Red)};
        grid->OnInit(&level);
        ASSERT_EQ(grid->activeDoors.size(), 1u);
        // No side has this angle, so a side absent from the table would make the check fail rather
        // than pass by chance.
        float yaw = -1.0f;
        for (const auto& t : turns)
            if (t.side == c.side)
                yaw = t.yaw;
        EXPECT_NEAR(grid->activeDoors[0]->object().eulerAngles().y, yaw, 1e-3f)
            << c.w << "x" << c.h << " door " << c.door.x << "," << c.door.y;
        TileController* tile = TileAt(c.door);
        // The edges of the board that the door's cell touches. A door inside the board touches
        // none, so for those cases only the turn tells which side was chosen.
        const bool top = c.door.y == c.h - 1, bottom = c.door.y == 0, left = c.door.x == 0,
                   right = c.door.x == c.w - 1;
        // The tile has a border at each edge it touches except the one the door opens. At (0, 0)
        // the left border goes and the bottom one stays.
        EXPECT_EQ(Shown(tile->topBorder), top && c.side != DoorSide::Top);
        EXPECT_EQ(Shown(tile->bottomBorder), bottom && c.side != DoorSide::Bottom);
        EXPECT_EQ(Shown(tile->leftBorder), left && c.side != DoorSide::Left);
        EXPECT_EQ(Shown(tile->rightBorder), right && c.side != DoorSide::Right);
    }
}

TEST_F(GridManagerTest, DoorOffTheBoardIsSkipped) {
    LevelData level = OpenLevel(3, 3);
    // The first door is off the left side and the last one row above the top. The valid door
    // between them must still be built.
    level.doors = {DoorData({-1, 0}, PuzzleColor::Red), DoorData({2, 1}, PuzzleColor::Pink),
                   DoorData({1, 3}, PuzzleColor::Red)};
    grid->OnInit(&level);
    ASSERT_EQ(grid->activeDoors.size(), 1u);
    EXPECT_EQ(grid->activeDoors[0]->DoorColor(), PuzzleColor::Pink);
    // Skipped doors must not take an object from the pool either.
    EXPECT_EQ(pools->listDoorController.Count(), 1u);
}

// At (0, 0) the door faces left, so it removes just the left border. The corner piece stays
// although one of the two borders it joins is open.
TEST_F(GridManagerTest, CornerTileWithADoorKeepsItsOtherBorderAndCorner) {
    LevelData level = OpenLevel(4, 4);
    level.doors = {DoorData({0, 0}, PuzzleColor::Red)};
    grid->OnInit(&level);
    TileController* tile = TileAt({0, 0});
    EXPECT_FALSE(Shown(tile->leftBorder));
    EXPECT_TRUE(Shown(tile->bottomBorder));
    EXPECT_TRUE(Shown(tile->bottomLeftCorner));
    EXPECT_FALSE(Shown(tile->topBorder));
}

TEST_F(GridManagerTest, TilesBorderTheBoardAndItsHoles) {
    // 4 x 3 with a hole at (0, 2) and one at (2, 1):
    //   y2  H . . .
    //   y1  . . H .
    //   y0  . . . .
    const LevelData level = OpenLevel(4, 3, {{0, 2}, {2, 1}});
    grid->OnInit(&level);
    // A border stands wherever the neighbour is a hole or off the board. A corner needs borders on
    // both sides that meet there: (2, 0) has top and bottom and gets none, and (1, 1) gets none
    // for the hole that touches it only diagonally.
    const struct {
        CellCoord cell;
        bool floor, top, right, bottom, left, topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {{0, 0}, true, false, false, true, true, false, false, true, false},
        {{0, 1}, true, true, false, false, true, true, false, false, false},  // hole above, edge left
        {{1, 2}, true, true, false, false, true, true, false, false, false},  // edge above, hole left
        {{1, 1}, true, false, true, false, false, false, false, false, false},
        {{2, 0}, true, true, false, true, false, false, false, false, false},
        {{3, 2}, true, true, true, false, false, false, true, false, false},
        {{3, 1}, true, false, true, false, true, false, false, false, false},
        {{2, 1}, false, false, false, false, false, false, false, false, false},
        {{0, 2}, false, false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        TileController* t = TileAt(c.cell);
        ASSERT_NE(t, nullptr);
        // Names the cell in a failure message, since all cases share the same checks.
        const std::string at = std::to_string(c.cell.x) + "," + std::to_string(c.cell.y);
        EXPECT_EQ(Shown(t->tileRoot), c.floor) << at;
        EXPECT_EQ(Shown(t->topBorder), c.top) << at;
        EXPECT_EQ(Shown(t->rightBorder), c.right) << at;
        EXPECT_EQ(Shown(t->bottomBorder), c.bottom) << at;
        EXPECT_EQ(Shown(t->leftBorder), c.left) << at;
        EXPECT_EQ(Shown(t->topLeftCorner), c.topLeft) << at;
        EXPECT_EQ(Shown(t->topRightCorner), c.topRight) << at;
        EXPECT_EQ(Shown(t->bottomLeftCorner), c.bottomLeft) << at;
        EXPECT_EQ(Shown(t->bottomRightCorner), c.bottomRight) << at;
    }
}

// Tiles serve the next build in place: each one takes the decoration of its new cell, a border a
// door opened comes back once the door is gone, and a board built the same again looks the same.
TEST_F(GridManagerTest, TilesBuiltAgainTakeTheDecorationOfTheNewBoard) {
    LevelData withDoor = OpenLevel(3, 3);
    withDoor.doors.emplace_back(CellCoord{0, 1}, PuzzleColor::Red);
    const LevelData open = OpenLevel(3, 3);
    const LevelData holed = OpenLevel(3, 3, {{1, 1}});
    // One build and the one tile examined after it. Only the decorations that these boards can
    // change at that cell are listed.
    struct Step {
        const LevelData* level;
        CellCoord cell;
        bool floor, top, left, topLeft;
    };
    // The order matters, because each build takes over the tiles as the build before left them.
    const Step steps[] = {
        {&withDoor, {0, 1}, true, false, false, false},  // the door opens the left border
        {&open, {0, 1}, true, false, true, false},       // and it is back without the door
        {&holed, {1, 0}, true, true, false, false},      // a hole above
        {&holed, {1, 1}, false, false, false, false},    // the hole itself
        {&open, {1, 0}, true, false, false, false},     {&open, {1, 1}, true, false, false, false},
        {&open, {0, 2}, true, true, true, true},  // the same corner again and again
        {&open, {0, 2}, true, true, true, true},
    };
    for (const Step& s : steps) {
        grid->OnInit(s.level);
        TileController* t = TileAt(s.cell);
        ASSERT_NE(t, nullptr);
        // The step's index is added because the same cell turns up in more than one step.
        const std::string at =
            std::to_string(s.cell.x) + "," + std::to_string(s.cell.y) + " of " + std::to_string(&s - steps);
        EXPECT_EQ(Shown(t->tileRoot), s.floor) << at;
        EXPECT_EQ(Shown(t->topBorder), s.top) << at;
        EXPECT_EQ(Shown(t->leftBorder), s.left) << at;
        EXPECT_EQ(Shown(t->topLeftCorner), s.topLeft) << at;
    }
    // Eight builds of nine cells, and the pool still holds the first nine tiles.
    EXPECT_EQ(pools->listTileController.Count(), 9u);
}

TEST_F(GridManagerTest, TileWithoutSomeDecorationsSkipsThem) {
    // Replaces the way the pool makes tiles before the first one is needed, so the whole board
    // consists of tiles that have a floor and no borders or corners.
    pools->listTileController.prefab = [](engine::World& w) {
        auto* t = w.createObject("BareTile")->addComponent<TileController>();
        t->tileRoot = w.createObject("Floor", &t->object());
        return t;
    };
    LevelData level = OpenLevel(3, 3);
    // The door would open the left border of a tile that has none. The build must get past that
    // and still show the floor.
    level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
    grid->OnInit(&level);
    EXPECT_TRUE(Shown(TileAt({0, 1})->tileRoot));
}

// The board is centred on its offset: on 4 x 3 cells of size 1, column 0 lies 1.5 to the left of
// the middle and row 0 lies 1 below it.
TEST_F(GridManagerTest, CellCentresAndNearestCells) {
    const LevelData level = OpenLevel(4, 3);
    grid->OnInit(&level);
    EXPECT_EQ(grid->GridToWorldPosition(0, 0), glm::vec3(-1.5f, 0.0f, -1.0f));
    EXPECT_EQ(grid->GridToWorldPosition(3, 2), glm::vec3(1.5f, 0.0f, 1.0f));
    EXPECT_EQ(grid->GridToWorldPosition(CellCoord{1, 1}), glm::vec3(-0.5f, 0.0f, 0.0f));

    // Halves go to the even neighbour: x = 0 is 1.5 columns in, x = 1 is 2.5.
    const struct {
        float x, z;
        CellCoord cell;
    } cases[] = {{0.0f, 0.0f, {2, 1}},    {-1.0f, 0.0f, {0, 1}},  {1.0f, 0.0f, {2, 1}},
                 {-2.0f, -1.5f, {0, 0}},  {-2.5f, 0.0f, {-1, 1}}, {2.6f, 1.4f, {4, 2}},
                 {0.0f, -1.5f, {2, 0}},   {0.0f, 0.5f, {2, 2}},   {0.2f, 9.0f, {2, 10}},
                 {-3.5f, -2.5f, {-2, -2}}};
    // The height of 7 must make no difference. Results are not held to the board: x = 2.6 is 4.1
    // columns in and gives column 4, one past the last.
    for (const auto& c : cases)
        EXPECT_EQ(grid->WorldToGridPosition({c.x, 7.0f, c.z}), c.cell) << c.x << "," << c.z;

    // Both settings take effect without a new build. Cell (0, 0) moves to x = 10 - 1.5 * 2 = 7 and
    // z = -5 - 1 * 2 = -7.
    grid->gridOffset = {10.0f, 1.0f, -5.0f};
    grid->tileSpacing = 2.0f;
    EXPECT_EQ(grid->GridToWorldPosition(0, 0), glm::vec3(7.0f, 1.0f, -7.0f));
    EXPECT_EQ(grid->WorldToGridPosition({7.2f, 0.0f, -7.9f}), (CellCoord{0, 0}));
    EXPECT_EQ(grid->WorldToGridPosition({10.0f, 0.0f, -5.0f}), (CellCoord{2, 1}));  // 1.5 -> 2
    // The two conversions must undo each other for each cell, also with an offset and a spacing
    // other than 1.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(grid->WorldToGridPosition(grid->GridToWorldPosition(x, y)), (CellCoord{x, y}));
}

// A touch must be within a set distance of the nearest centre. A cell of size 1 reaches 0.707 at
// its corners, so a touch near a corner hits nothing although it lies inside the cell.
TEST_F(GridManagerTest, TouchHitsACellOnlyNearItsCentre) {
    const LevelData level = OpenLevel(3, 3, {{2, 2}});
    grid->OnInit(&level);
    const glm::vec3 centre = grid->GridToWorldPosition(1, 1);
    const struct {
        glm::vec3 offset;
        bool hit;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, true},        {{0.0f, 3.0f, -0.49f}, true},  // height does not count
        {{0.42f, 0.0f, 0.42f}, true},                                     // 0.594 from the centre
        {{0.4596f, 0.0f, 0.4596f}, false},  // 0.65 from the centre, which is still the nearest
        {{-0.45f, 0.0f, 0.45f}, false},     // 0.636
    };
    for (const auto& c : cases) {
        CellData* cell = grid->GetCellFromWorldPosition(centre + c.offset);
        EXPECT_EQ(cell != nullptr, c.hit) << c.offset.x << "," << c.offset.z;
        if (cell) {
            EXPECT_EQ(cell->position, (CellCoord{1, 1}));
        }
    }
    // The point is exactly a cell centre, but column 3 does not exist on a board three wide.
    EXPECT_EQ(grid->GetCellFromWorldPosition(grid->GridToWorldPosition(3, 1)), nullptr);  // off the board
    CellData* hole = grid->GetCellFromWorldPosition(grid->GridToWorldPosition(2, 2));
    ASSERT_NE(hole, nullptr);  // holes can be hit; they are never occupied
    EXPECT_FALSE(hole->IsOccupied());
    EXPECT_TRUE(hole->HasTile());

    // A larger threshold takes in the touch at 0.65 that was refused above, and it applies at
    // once.
    grid->touchDistanceThreshold = 0.7f;
    EXPECT_NE(grid->GetCellFromWorldPosition(centre + glm::vec3(0.4596f, 0.0f, 0.4596f)), nullptr);
    EXPECT_EQ(grid->GetCellAt({3, 0}), nullptr);
    EXPECT_EQ(grid->GetCellAt({-1, 0}), nullptr);
}

TEST_F(GridManagerTest, PickUpFreesThePieceCellsAndLiftsIt) {
    LevelData level = OpenLevel(4, 4);
    level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}, {2, 1}})};
    grid->OnInit(&level);
    PieceController* piece = grid->activePieces[0];
    // Taken before the pick-up, as the lift is measured from where the piece rested.
    const glm::vec3 rest = piece->object().position();

    // Without a cell, or on a cell nobody occupies, there is nothing to pick up and the grid
    // returns null.
    EXPECT_EQ(grid->TryPickUpPiece(nullptr, {}), nullptr);
    EXPECT_EQ(grid->TryPickUpPiece(grid->GetCellAt({0, 0}), {}), nullptr);  // a free cell

    const glm::vec3 touch{0.1f, 1.0f, 0.2f};
    // Touched on its second cell: any cell of a piece picks up the whole piece and frees the other
    // cells too.
    EXPECT_EQ(grid->TryPickUpPiece(grid->GetCellAt({2, 1}), touch), piece);
    EXPECT_FALSE(grid->GetCellAt({1, 1})->IsOccupied());
    EXPECT_FALSE(grid->GetCellAt({2, 1})->IsOccupied());
    EXPECT_EQ(piece->lastDragWorldPos, touch);
    EXPECT_FLOAT_EQ(piece->visualPivot.y, rest.y + piece->liftHeight);
    EXPECT_FLOAT_EQ(piece->visualPivot.x, rest.x);
    EXPECT_EQ(grid->TryPickUpPiece(grid->GetCellAt({1, 1}), touch), nullptr);  // held: its cells are free

    // The cells have to be claimed again on a drop. Until then they count as free, and the piece
    // could not be found through them for another pick-up.
    grid->OccupyCells(piece, piece->CurrentGridPositions());  // dropped
    EXPECT_EQ(grid->TryPickUpPiece(grid->GetCellAt({1, 1}), touch), piece);
}

// Cell (1, 0) is listed by both pieces and held by the second. Freeing goes by the list of the
// given piece and does not ask who the occupant is.
TEST_F(GridManagerTest, FreeCellsClearsThePieceCellsWhoeverHoldsThem) {
    LevelData level = OpenLevel(4, 4);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}}),
                    Piece(2, PuzzleColor::Blue, {{1, 0}, {3, 3}})};
    grid->OnInit(&level);
    grid->FreeCells(grid->activePieces[0]);
    EXPECT_FALSE(grid->GetCellAt({0, 0})->IsOccupied());
    EXPECT_FALSE(grid->GetCellAt({1, 0})->IsOccupied());  // held by piece 2, freed all the same
    // The second piece's other cell is not in the first piece's list and so stays occupied.
    EXPECT_TRUE(grid->GetCellAt({3, 3})->IsOccupied());
    // Accepted without effect, so a caller need not check for a piece first.
    grid->FreeCells(nullptr);
}

// One bad cell is enough to refuse the whole list, as the cases show by pairing a usable cell with
// a hole, a place off the board or a cell of the other piece.
TEST_F(GridManagerTest, CanPlacePieceOnlyOnFreeEnabledCellsOrItsOwn) {
    LevelData level = OpenLevel(4, 4, {{3, 3}});
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}}), Piece(2, PuzzleColor::Blue, {{2, 2}})};
    grid->OnInit(&level);
    PieceController* piece = grid->activePieces[0];
    const struct {
        const char* what;
        std::vector<CellCoord> cells;
        bool allowed;
    } cases[] = {
        {"empty list", {}, true},
        {"its own cells", {{0, 0}, {1, 0}}, true},
        {"own and free", {{1, 0}, {2, 0}}, true},
        {"free cells", {{0, 1}, {1, 1}}, true},
        {"a hole", {{2, 3}, {3, 3}}, false},
        {"off the left", {{-1, 0}, {0, 0}}, false},
        {"off the top", {{0, 3}, {0, 4}}, false},
        {"another piece", {{1, 2}, {2, 2}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid->CanPlacePiece(piece, c.cells), c.allowed) << c.what;
    // Without a piece no occupied cell can count as its own, so (0, 0) is refused while the free
    // cell (0, 1) is still allowed.
    EXPECT_FALSE(grid->CanPlacePiece(nullptr, {{0, 0}}));
    EXPECT_TRUE(grid->CanPlacePiece(nullptr, {{0, 1}}));
}

TEST(GridManagerSceneTest, SceneAssetsConfigureTheBoard) {
    // The scene text refers to components by type name, which works only after they are
    // registered.
    RegisterBoardComponents();
    engine::testing::SteppedWorld world;
    std::string error;
    engine::Object* o = engine::prefab::instantiate(world.world(), engine::Json::parse(R"({"name": "Board",
        "components": [{"type": "PoolManager"},
                       {"type": "GridManager", "gridOffset": [1, 2, 3], "tileSpacing": 1.5,
                        "touchDistanceThreshold": 0.7}]})"),
                                                    nullptr, "board.json", error);
    ASSERT_NE(o, nullptr) << error;
    auto* grid = o->getComponent<GridManager>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->gridOffset, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(grid->TileSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(grid->touchDistanceThreshold, 0.7f);
    // Checked before further grids are created below, while this is the one grid in the world.
    EXPECT_EQ(GridManager::Instance(), grid);
    EXPECT_NE(o->getComponent<PoolManager>(), nullptr);

    // Zero spacing would put all cells in one place; the others have the wrong type or too few
    // numbers. Each must be refused with a reason.
    for (const char* bad : {R"({"tileSpacing": 0})", R"({"tileSpacing": "wide"})",
                            R"({"gridOffset": [1, 2]})", R"({"touchDistanceThreshold": true})"}) {
        // A fresh component for each case, so a value left by one cannot hide the result of the
        // next.
        GridManager* g = world->createObject("Other")->addComponent<GridManager>();
        std::string why;
        EXPECT_FALSE(g->loadProperties(engine::Json::parse(bad), why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
        // A refused load leaves the spacing at its default of 1.
        EXPECT_FLOAT_EQ(g->TileSpacing(), 1.0f) << bad;
    }
}

}  // namespace
}  // namespace Quillory
