// The shipped levels, as many as the resources hold: each passes validation, its kept solution
// replays on a real board to an empty board, and the curve keeps its promises (states only with their
// tools, clock and stars from the solution, a camera row per board size and screen, the tutorial on
// level 1). The per-level checks run a band of fifty levels per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "game/authoring/CameraFraming.h"
#include "game/authoring/LevelSolution.h"
#include "game/authoring/LevelValidator.h"
#include "game/authoring/ShippedLevelBands.h"
#include "game/authoring/SolverSettings.h"
#include "game/board/GridManager.h"
#include "game/board/LevelJson.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/progress/CameraConfig.h"
#include "game/progress/CameraParentController.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using testing::LevelBand;
using testing::ShippedLevelCount;

const engine::Resources& Packaged() {
    return testing::PackagedResources();
}

// Gives nullopt when the resource cannot be read, and otherwise whatever LevelSolution::Read makes
// of it. The error text stays local, so a caller learns only that there is no usable solution and
// must test the result before using it.
std::optional<LevelSolution> KeptSolution(int n) {
    std::string error;
    const auto json = Packaged().json("Levels/Solutions/Level_" + std::to_string(n), error);
    if (!json)
        return std::nullopt;
    return LevelSolution::Read(*json, "Solutions/Level_" + std::to_string(n), error);
}

// The unit offset of one path letter, with U as +y. Every letter other than L, R and U counts as
// down, so a mistyped letter is not rejected here but carries the piece one cell down.
CellCoord Step(char letter) {
    switch (letter) {
        case 'L':
            return {-1, 0};
        case 'R':
            return {1, 0};
        case 'U':
            return {0, 1};
        default:
            return {0, -1};
    }
}

// Plays a solution on a board built by the GridManager: every carry step must be allowed by
// CanPlacePiece, a drop leaves through the first door record of the piece's colour under one of its
// cells unless a frozen block holds it, and the tools act on the block states as in play.
class Replay {
  public:
    // Keeps a reference to the level and hands its address to the board, so the level must outlive
    // the Replay. OnInit must run before the records are taken, because they are read from the
    // board's active pieces.
    explicit Replay(const LevelData& level) : level_(level) {
        world_->createObject("Pools")->addComponent<PoolManager>();
        grid_ = world_->createObject("Grid")->addComponent<GridManager>();
        grid_->OnInit(&level_);
        for (PieceController* piece : grid_->activePieces)
            records_[piece] = piece->BlockData();
    }

    // Empty when the step was played as the solution says; otherwise what went wrong.
    std::string Play(const SolutionStep& step, int move, float pace) {
        // A step that fails can leave the board half changed, with a carried piece's cells already
        // freed, so no further step may be played after a fault.
        std::string fault = step.kind == SolutionStep::Kind::Drop ? Drop(step) : Tool(step);
        if (!fault.empty())
            return fault;
        // The burn check runs after the step, so a block cooled or taken out on this very move no
        // longer counts. With a pace of 2 seconds and a decayTime of 30, move 15 gives 30, which
        // is not past the limit, while move 16 gives 32 and burns.
        for (const auto& [piece, record] : records_)
            for (const BlockCellState& s : record.cellStates)
                if (s.state == BlockState::Decay && s.decayTime < static_cast<float>(move) * pace)
                    return "a decaying block burned";
        return {};
    }

    // Both views must agree: no cell is occupied and no record is left. Leave updates the two
    // together, so a piece that is gone from only one of them shows up here.
    bool Empty() const {
        for (const CellData& cell : grid_->GridCells())
            if (cell.IsOccupied())
                return false;
        return records_.empty();
    }

  private:
    // Lifts the piece off the grid, walks it along the path one cell at a time, sets it down and
    // then asks DoorTest whether it leaves. Doors passed on the way do not count, only the cells
    // where the piece is dropped.
    std::string Drop(const SolutionStep& step) {
        CellData* at = grid_->GetCellAt(step.cell);
        PieceController* piece = at ? at->occupyingPiece.get() : nullptr;
        if (!piece || !records_.count(piece))
            return "no piece at the pick-up cell";
        BlockData& record = records_[piece];
        // A solution names the pick-up by the first cell of the piece's record. Another cell of
        // the same piece is refused even when the blockID is right.
        if (record.blockID != step.blockID || record.positions.front() != step.cell)
            return "the piece at the pick-up cell is not the one the step names";
        // One locked cell pins the whole piece. A frozen piece may still be carried; it is only
        // kept from leaving, in DoorTest.
        for (const BlockCellState& s : record.cellStates)
            if (s.state == BlockState::Locked)
                return "a locked piece was picked up";
        // The cells stay free during the whole carry and are taken again only at the drop, so the
        // grid never shows the piece at its old place while it moves.
        for (CellCoord c : record.positions)
            grid_->GetCellAt(c)->Free();
        // Each step is tested as a whole shape before the record moves. A piece on (2,3) and (3,3)
        // with the path "RU" is tested on (3,3) and (4,3), then on (3,4) and (4,4). An empty path
        // drops it where it was.
        for (char letter : step.path) {
            const CellCoord d = Step(letter);
            std::vector<CellCoord> next;
            for (CellCoord c : record.positions)
                next.push_back(c + d);
            if (!grid_->CanPlacePiece(piece, next))
                return std::string("the carry is refused at step '") + letter + "'";
            record.positions = next;
            // The states travel with their cells. A later tool step looks a state up by the cell
            // where the block stands at that time, so states left behind would not be found.
            for (BlockCellState& s : record.cellStates)
                s.position = s.position + d;
        }
        grid_->OccupyCells(piece, record.positions);
        return DoorTest(piece, step.exits);
    }

    // Decides whether a resting piece leaves. It serves the drop and also the hammer, since a
    // piece already lying on its door can go as soon as it thaws, without another carry.
    std::string DoorTest(PieceController* piece, bool expectExit) {
        BlockData& record = records_[piece];
        bool onDoor = false;
        for (CellCoord c : record.positions)
            for (const DoorData& door : level_.doors)
                if (door.position == c) {
                    // One cell on a door of the right colour is enough, so the result is gathered
                    // over all cells. The break ends only the door loop, and the next cell is
                    // still looked at.
                    onDoor = onDoor || door.color == record.color;
                    break;  // the first door record at the cell decides
                }
        bool held = false;
        // A single frozen cell anywhere in the piece holds all of it, even when that cell is not
        // the one on the door.
        for (const BlockCellState& s : record.cellStates)
            held = held || s.state == BlockState::Frozen;
        const bool exits = onDoor && !held;
        // A mismatch is a fault both ways: an unplanned exit would change the board for the later
        // steps just as a missed one would.
        if (exits != expectExit)
            return expectExit ? "the piece was meant to leave but does not" : "the piece leaves unexpectedly";
        if (exits)
            Leave(piece);
        return {};
    }

    // The cells come from the record, which follows the carries. They must be freed before the
    // erase, which destroys the list of positions.
    void Leave(PieceController* piece) {
        for (CellCoord c : records_[piece].positions)
            grid_->GetCellAt(c)->Free();
        records_.erase(piece);
    }

    std::string Tool(const SolutionStep& step) {
        // This check comes before the split by tool, so it covers the magnet too. The band test
        // relies on it when it reads the cost of a step's tool without testing for null.
        const PowerUpData* tool = level_.GetPowerUpData(step.tool);
        if (!tool || tool->unlockLevel > level_.levelNumber)
            return "the tool is not offered in this level";
        // The magnet goes first because its step names a door's cell, where no piece need stand;
        // the lookup below would refuse it.
        if (step.tool == PowerUpType::Magnet)
            return Magnet(step);
        CellData* at = grid_->GetCellAt(step.cell);
        PieceController* piece = at ? at->occupyingPiece.get() : nullptr;
        if (!piece || !records_.count(piece))
            return "no block under the tool";
        BlockData& record = records_[piece];
        // Key wants Locked and Hammer wants Frozen. Any other tool that gets here is matched
        // against Decay.
        const BlockState want = step.tool == PowerUpType::Key      ? BlockState::Locked
                                : step.tool == PowerUpType::Hammer ? BlockState::Frozen
                                                                   : BlockState::Decay;
        if (record.GetCellState(step.cell) != want)
            return "the block is not in the tool's state";
        record.SetCellState(step.cell, BlockState::None);
        // Only thawing can set a piece free to leave, so only the hammer repeats the door test. A
        // key or cooler step marked as an exit is a fault.
        if (step.tool == PowerUpType::Hammer)
            return DoorTest(piece, step.exits);
        return step.exits ? "only the hammer and the magnet take a piece out" : "";
    }

    // Takes out every piece of the door's colour at once, wherever it stands, as long as its
    // record holds no cell states. A cell without a door leaves the colour at None.
    std::string Magnet(const SolutionStep& step) {
        PuzzleColor color = PuzzleColor::None;
        for (const DoorData& door : level_.doors)
            if (door.position == step.cell)
                color = door.color;
        // The pieces are collected first and removed afterwards, because Leave erases from
        // records_, and erasing the current entry would break the loop over that map.
        std::vector<PieceController*> leaving;
        for (const auto& [piece, record] : records_)
            if (record.color == color && record.cellStates.empty())
                leaving.push_back(piece);
        for (PieceController* piece : leaving)
            Leave(piece);
        return leaving.empty() ? "the magnet takes nothing" : "";
    }

    // The world holds the board that grid_ points to, so it has to live as long as the replay.
    engine::testing::SteppedWorld world_;
    const LevelData& level_;
    GridManager* grid_ = nullptr;
    // The replay's own copy of each piece's cells and states, changed by carries and tools. A
    // piece is on the board exactly as long as it has an entry here.
    std::map<PieceController*, BlockData> records_;
};

class ShippedLevelBandTest : public ::testing::TestWithParam<LevelBand> {};

TEST_P(ShippedLevelBandTest, EveryLevelPassesValidationAndItsSolutionClearsTheBoard) {
    // The same pace drives the decay check in Replay and the star check below, so changing the
    // solver's default moves both.
    const float pace = SolverSettings{}.secondsPerMove;
    for (int n = GetParam().first; n <= GetParam().last; ++n) {
        SCOPED_TRACE("Level " + std::to_string(n));
        const auto text = Packaged().text(LevelJson::ResourceName(n));
        ASSERT_TRUE(text);
        const auto faults = LevelValidator::ValidateText(*text, n, LevelJson::ResourceName(n));
        for (const ValidationFault& f : faults)
            ADD_FAILURE() << f.ToString();
        const auto level = LevelJson::Load(Packaged(), n);
        const auto solution = KeptSolution(n);
        ASSERT_TRUE(level && solution);

        Replay replay(*level);
        int coins = 0, drops = 0;
        for (std::size_t i = 0; i < solution->steps.size(); ++i) {
            const SolutionStep& step = solution->steps[i];
            // Moves count from one, so the time tested is that at the end of the step: the first
            // step is judged at one full pace, not at zero.
            const std::string fault = replay.Play(step, static_cast<int>(i + 1), pace);
            ASSERT_EQ(fault, "") << "step " << i + 1;
            // A tool is charged at full cost on each use, with no allowance for stock. The lookup
            // cannot be null here, because Replay has already refused a tool the level lacks.
            if (step.kind == SolutionStep::Kind::Drop)
                ++drops;
            else
                coins += level->GetPowerUpData(step.tool)->cost;
        }
        EXPECT_TRUE(replay.Empty());
        EXPECT_EQ(solution->drops, drops);
        EXPECT_EQ(solution->coins, coins);

        // A player at the human pace finishes with three stars and time to spare.
        const float seconds = static_cast<float>(solution->steps.size()) * pace;
        // The star threshold is compared with the time left, not the time used. In a level of 100
        // seconds, 20 steps at 2 seconds leave 60, which passes for any threshold up to 60.
        EXPECT_GE(level->totalLevelTime - seconds, level->GetStarTimeThreshold(3));
        // The coins of a level pay for the tools it needs.
        EXPECT_GE(level->minCoinReward * static_cast<int>(level->blocks.size()), coins);
    }
}

// With 120 levels this makes three tests: 1 to 50, 51 to 100 and 101 to 120.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevelBandTest, ::testing::ValuesIn(testing::ShippedLevelBands()),
                         testing::LevelBandName);

// The count the game reads is every level there is: the level records and their solutions are
// Level_1 to Level_n without a gap, nothing else is named like them, and levels 1 to 100, whose
// stars players hold, are all there.
TEST(ShippedLevelsTest, TheLevelFilesRunFromOneWithoutAGapEachWithItsSolution) {
    ASSERT_GE(ShippedLevelCount(), 100);
    const std::regex name(R"(Level_([0-9]+)\.json)");
    for (const char* folder : {"Levels", "Levels/Solutions"}) {
        std::vector<int> numbers;
        for (const auto& entry : std::filesystem::directory_iterator(Packaged().root() / folder)) {
            // The listing is not recursive, and the Solutions folder turns up as an entry of
            // Levels, so directories have to be passed over before the name is checked.
            if (!entry.is_regular_file())
                continue;
            // The name is kept in a variable because the match results point into it and are read
            // after the match.
            const std::string file = entry.path().filename().string();
            std::smatch m;
            ASSERT_TRUE(std::regex_match(file, m, name)) << folder << "/" << file << " is not a level's file";
            numbers.push_back(std::stoi(m[1].str()));
        }
        // Directory order is unspecified. Sorting the parsed numbers rather than the names puts 10
        // after 9.
        std::sort(numbers.begin(), numbers.end());
        std::vector<int> expected(static_cast<std::size_t>(ShippedLevelCount()));
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<int>(i + 1);
        // Comparing whole lists catches a gap, a surplus file and a double at once: Level_1 and
        // Level_01 would both parse to 1 and make the list differ.
        EXPECT_EQ(numbers, expected) << folder;
    }
}

TEST(ShippedLevelsTest, BlockStatesComeOnlyWithTheToolThatClearsThem) {
    const std::map<BlockState, PowerUpType> clearedBy{{BlockState::Frozen, PowerUpType::Hammer},
                                                      {BlockState::Locked, PowerUpType::Key},
                                                      {BlockState::Decay, PowerUpType::Cooler}};
    // Gathers the states over all levels so far, so the levels must be visited in rising order.
    std::set<BlockState> seen;
    for (int n = 1; n <= ShippedLevelCount(); ++n) {
        const auto level = LevelJson::Load(Packaged(), n);
        ASSERT_TRUE(level) << n;
        for (const BlockData& block : level->blocks)
            for (const BlockCellState& s : block.cellStates) {
                // A state outside the table makes at() throw, which fails the test, so a new block
                // state needs its tool added to clearedBy.
                const PowerUpData* tool = level->GetPowerUpData(clearedBy.at(s.state));
                ASSERT_TRUE(tool) << n;
                EXPECT_LE(tool->unlockLevel, n) << "level " << n;
                seen.insert(s.state);
            }
        // Each state is met first on the level its tool unlocks.
        for (const auto& [state, type] : clearedBy)
            if (level->GetPowerUpData(type)->unlockLevel == n) {
                // This level's own blocks are already in the set at this point, so a state that
                // makes its debut here counts.
                EXPECT_TRUE(seen.count(state)) << "level " << n;
            }
    }
}

TEST(ShippedLevelsTest, EveryBoardSizeHasACameraRowPerScreenAndTheTutorialNamesLevelOnesPieces) {
    const auto cameras = Packaged().json("Config/CameraConfigs");
    ASSERT_TRUE(cameras);
    // The aspect is part of the key and is compared exactly, so the lookup below rounds to four
    // decimals first: 0.461538 is looked up as 0.4615. A table written with other rounding would
    // not be found.
    std::set<std::pair<std::pair<int, int>, float>> rows;
    for (const auto& row : (*cameras)["cameraConfigs"]) {
        rows.insert(
            {{row["gridWidth"].get<int>(), row["gridHeight"].get<int>()}, row["aspect"].get<float>()});
        EXPECT_GT(row["camYPos"].get<float>(), 0.0f);
    }
    for (int n = 1; n <= ShippedLevelCount(); ++n) {
        const auto level = LevelJson::Load(Packaged(), n);
        for (float aspect : CameraFraming::kAspects)
            EXPECT_TRUE(rows.count(
                {{level->GetGridWidth(), level->GetGridHeight()}, std::round(aspect * 10000.0f) / 10000.0f}))
                << n << " at " << aspect;
    }

    const auto tutorial = Packaged().json("Config/Tutorial");
    ASSERT_TRUE(tutorial);
    // Each step names a piece by its colour, the hand's piece, and tells the player to tap.
    const auto level = LevelJson::Load(Packaged(), 1);
    ASSERT_TRUE(level);
    const std::pair<const char*, const char*> steps[] = {{"firstInstruction", "firstPiece"},
                                                         {"secondInstruction", "secondPiece"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string text = (*tutorial)[steps[i].first].get<std::string>();
        const std::string color((*tutorial)[steps[i].second].get<std::string>());
        // Ties the tutorial to the order of the blocks in level 1: the first instruction goes with
        // blocks[0], the second with blocks[1]. Reordering them in the level file fails here.
        EXPECT_EQ(color, ToString(level->blocks[i].color));
        std::string lower = color;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(text.find(lower + " piece"), std::string::npos) << text;
        EXPECT_NE(text.find("Tap to continue"), std::string::npos) << text;
    }
    const auto first = KeptSolution(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->drops, 2);
    EXPECT_EQ(first->steps[0].blockID, 1);  // red first, as the tutorial says
}

TEST(ShippedLevelsTest, TheCameraTableIsTheToolsFramingOfThePlayCamera) {
    const auto cameras = Packaged().json("Config/CameraConfigs");
    ASSERT_TRUE(cameras);
    const auto& framing = (*cameras)["framing"];
    EXPECT_FLOAT_EQ(framing["pitchDegrees"].get<float>(), PlayCamera::PitchDegrees);
    EXPECT_FLOAT_EQ(framing["fieldOfViewDegrees"].get<float>(), PlayCamera::FieldOfViewDegrees);
    const auto view = Packaged().json("UI/IngameView");
    ASSERT_TRUE(view);
    std::string error;
    const auto hud = CameraFraming::ReadHud(*view, error);
    ASSERT_TRUE(hud) << error;
    for (const auto& row : (*cameras)["cameraConfigs"]) {
        const int width = row["gridWidth"].get<int>(), height = row["gridHeight"].get<int>();
        const float aspect = row["aspect"].get<float>();
        std::size_t i = 0;
        // The table's aspects are rounded, so they are matched within a tolerance. Without a match
        // i ends at the array's size, and the assertion below stops the test before it is used as
        // an index.
        while (i < CameraFraming::kAspects.size() && std::abs(CameraFraming::kAspects[i] - aspect) > 1e-3f)
            ++i;
        ASSERT_LT(i, CameraFraming::kAspects.size()) << aspect;
        const auto [lo, hi] = CameraFraming::AspectRange(i);
        // Works the placement out afresh from the board size, the HUD and the row's aspect range.
        // A HUD layout change that shifts the result by more than the tolerance fails until the
        // table follows.
        const CameraFraming::Placement p = CameraFraming::Frame(width, height, *hud, lo, hi);
        EXPECT_NEAR(row["camYPos"].get<float>(), p.camYPos, 0.006f)
            << width << "x" << height << " " << aspect;
        EXPECT_NEAR(row["camZPos"].get<float>(), p.camZPos, 0.006f)
            << width << "x" << height << " " << aspect;
    }
}

TEST(ShippedLevelsTest, ARigNamingTheShippedTablePlacesTheCameraFromIt) {
    engine::testing::SteppedWorld world;  // reads the packaged resources
    engine::Object* rigObject = world->createObject("CameraParent");
    engine::Object* camera = world->createObject("Main Camera", rigObject);
    camera->addComponent<engine::Camera>();
    auto* rig = rigObject->addComponent<CameraParentController>();
    std::string error;
    ASSERT_TRUE(rig->loadProperties({{"cameraConfigs", "Config/CameraConfigs"}}, error)) << error;
    ASSERT_FALSE(rig->cameraConfigs.empty());
    // A missing table must be reported as a failure and must leave the rows loaded before in
    // place, since the placement and the search below still use them.
    EXPECT_FALSE(rig->loadProperties({{"cameraConfigs", "Config/NoSuchTable"}}, error));
    const auto level = LevelJson::Load(Packaged(), ShippedLevelCount());
    ASSERT_TRUE(level);
    rig->SetCameraWithLevel(level->GetGridWidth(), level->GetGridHeight());
    const CameraConfig* row = nullptr;  // the 540 x 960 screen's
    for (const CameraConfig& c : rig->cameraConfigs)
        if (c.gridWidth == level->GetGridWidth() && c.gridHeight == level->GetGridHeight() &&
            std::abs(c.aspect - 0.5625f) < 1e-4f && !row)
            row = &c;
    ASSERT_TRUE(row);
    EXPECT_FLOAT_EQ(camera->position().y, row->camYPos);
    EXPECT_FLOAT_EQ(camera->position().z, row->camZPos);
}

}  // namespace
}  // namespace Quillory
