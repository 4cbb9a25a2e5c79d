// The shipped run as a player meets it: the difficulty rises band by band with a breather every
// five levels, no two levels are the same board up to mirroring, every band past 150 brings
// something new to see, and the coins a player earns pay for every tool the kept solutions use.
// These read the level records and their kept solutions only (no solving), so they stay cheap
// however many levels ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/authoring/BoardKey.h"
#include "game/authoring/LevelDifficulty.h"
#include "game/authoring/LevelSolution.h"
#include "game/authoring/ShippedLevelBands.h"
#include "game/board/LevelJson.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {
namespace {

using testing::kLevelBandSize;
using testing::PackagedResources;
using testing::ShippedLevelCount;

struct Shipped {
    LevelData level;
    LevelSolution solution;
};

const std::vector<Shipped>& AllShipped() {
    static const std::vector<Shipped> all = [] {
        std::vector<Shipped> out;
        for (int n = 1; n <= ShippedLevelCount(); ++n) {
            auto level = LevelJson::Load(PackagedResources(), n);
            std::string error;
            const auto json = PackagedResources().json("Levels/Solutions/Level_" + std::to_string(n), error);
            auto solution = json ? LevelSolution::Read(*json, "solution", error) : std::nullopt;
            if (!level || !solution)
                ADD_FAILURE() << "level " << n << " or its solution cannot be read: " << error;
            else
                out.push_back({std::move(*level), std::move(*solution)});
        }
        return out;
    }();
    return all;
}

TEST(LevelCurveTest, BandsRiseWithABreatherEveryFifthLevel) {
    const std::vector<Shipped>& all = AllShipped();
    ASSERT_EQ(static_cast<int>(all.size()), ShippedLevelCount());
    std::vector<double> figure;
    for (const Shipped& s : all)
        figure.push_back(LevelDifficulty::Of(s.level, s.solution).figure);

    // A band may dip below the one before it, never below the one two before.
    std::vector<double> bandMean;
    for (std::size_t first = 0; first + kLevelBandSize <= figure.size(); first += kLevelBandSize) {
        double sum = 0.0;
        for (std::size_t i = first; i < first + kLevelBandSize; ++i)
            sum += figure[i];
        bandMean.push_back(sum / kLevelBandSize);
    }
    for (std::size_t b = 2; b < bandMean.size(); ++b)
        EXPECT_GE(bandMean[b], bandMean[b - 2])
            << "levels " << b * kLevelBandSize + 1 << "-" << (b + 1) * kLevelBandSize << " against "
            << (b - 2) * kLevelBandSize + 1 << "-" << (b - 1) * kLevelBandSize;

    // In every five, the fifth is easier than the hardest of the four before it.
    for (std::size_t first = 0; first + 5 <= figure.size(); first += 5) {
        const double peak = *std::max_element(figure.begin() + static_cast<std::ptrdiff_t>(first),
                                              figure.begin() + static_cast<std::ptrdiff_t>(first + 4));
        EXPECT_LT(figure[first + 4], peak) << "level " << first + 5;
    }
}

TEST(LevelCurveTest, TheFigureWeighsSearchDetoursToolsStatesPiecesAndColours) {
    LevelData level;
    level.InitializeGrid(4, 4);
    level.gridData->FillAll();
    BlockData red(1, PuzzleColor::Red), blue(2, PuzzleColor::Blue), red2(3, PuzzleColor::Red);
    red.positions = {{0, 0}};
    blue.positions = {{1, 1}};
    red2.positions = {{2, 2}};
    struct Case {
        std::uint64_t states;
        std::int32_t drops, tools, frozen;
        double figure;
    };
    // 3 pieces and 2 colours add 7; a drop beyond one per piece 5; a tool 3; a block with a state 2;
    // ten times the states 10.
    for (const Case& c : std::vector<Case>{{0, 3, 0, 0, 7.0},
                                           {9, 3, 0, 0, 17.0},
                                           {99, 3, 0, 0, 27.0},
                                           {9, 5, 0, 0, 27.0},
                                           {9, 3, 2, 0, 23.0},
                                           {9, 2, 0, 0, 17.0},
                                           {9, 3, 1, 2, 24.0}}) {
        BlockData frozenRed = red;
        for (int i = 0; i < c.frozen; ++i)
            frozenRed.positions.push_back({0, i + 1});
        for (int i = 0; i < c.frozen; ++i)
            frozenRed.SetCellState({0, i + 1}, BlockState::Frozen);
        level.blocks = {frozenRed, blue, red2};
        LevelSolution solution;
        solution.statesExplored = c.states;
        solution.drops = c.drops;
        solution.toolUses = c.tools;
        const LevelDifficulty d = LevelDifficulty::Of(level, solution);
        EXPECT_NEAR(d.figure, c.figure, 1e-9) << c.states << " states, " << c.drops << " drops, " << c.tools
                                              << " tools, " << c.frozen << " frozen";
        EXPECT_GE(d.extraDrops, 0);
    }
}

// A small level with a hole, two doors and a piece with a frozen block, to be mirrored.
LevelData Sample() {
    LevelData level;
    level.InitializeGrid(5, 6);
    level.gridData->FillAll();
    level.gridData->SetEnabled(1, 2, false);
    BlockData red(1, PuzzleColor::Red), blue(2, PuzzleColor::Blue);
    red.positions = {{0, 0}, {1, 0}};
    red.SetCellState({1, 0}, BlockState::Frozen);
    blue.positions = {{3, 4}, {3, 5}, {4, 4}};
    level.blocks = {red, blue};
    level.doors = {DoorData({0, 3}, PuzzleColor::Red), DoorData({2, 5}, PuzzleColor::Blue)};
    return level;
}

LevelData Mirrored(const LevelData& in, bool flipX, bool flipY) {
    LevelData out = in;
    const int w = in.GetGridWidth(), h = in.GetGridHeight();
    auto at = [&](CellCoord c) { return CellCoord{flipX ? w - 1 - c.x : c.x, flipY ? h - 1 - c.y : c.y}; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.gridData->SetEnabled(at({x, y}), in.GridData()->IsEnabled(x, y));
    for (DoorData& d : out.doors)
        d.position = at(d.position);
    for (BlockData& b : out.blocks) {
        for (CellCoord& c : b.positions)
            c = at(c);
        for (BlockCellState& s : b.cellStates)
            s.position = at(s.position);
    }
    return out;
}

TEST(LevelCurveTest, ABoardAndItsMirrorsShareAKeyAndAnyChangeMakesAnother) {
    const LevelData level = Sample();
    const std::string key = BoardKey::Of(level);
    for (const auto& [x, y] : std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, true}})
        EXPECT_EQ(BoardKey::Of(Mirrored(level, x, y)), key) << x << y;

    std::vector<std::pair<std::string, LevelData>> changed;
    changed.emplace_back("a hole moved", level);
    changed.back().second.gridData->SetEnabled(1, 2, true);
    changed.back().second.gridData->SetEnabled(2, 2, false);
    changed.emplace_back("a door recoloured", level);
    changed.back().second.doors[1].color = PuzzleColor::Green;
    changed.emplace_back("a piece moved", level);
    changed.back().second.blocks[1].positions = {{3, 3}, {3, 4}, {4, 3}};
    changed.emplace_back("a block state gone", level);
    changed.back().second.blocks[0].cellStates.clear();
    changed.emplace_back("a piece turned", level);
    changed.back().second.blocks[0].positions = {{0, 0}, {0, 1}};
    changed.back().second.blocks[0].cellStates.clear();
    changed.back().second.blocks[0].SetCellState({0, 1}, BlockState::Frozen);
    for (const auto& [what, other] : changed)
        EXPECT_NE(BoardKey::Of(other), key) << what;
}

TEST(LevelCurveTest, NoTwoShippedLevelsAreTheSameBoardUpToMirroring) {
    std::map<std::string, int> seen;
    for (const Shipped& s : AllShipped()) {
        const auto [it, fresh] = seen.emplace(BoardKey::Of(s.level), s.level.levelNumber);
        EXPECT_TRUE(fresh) << "level " << s.level.levelNumber << " is level " << it->second << " mirrored";
    }
}

// A free-standing 2x2 pillar with its lower left at (x, y): four holes inside the board, the ring
// of twelve cells around them open.
bool Pillar(const GridData& g, int x, int y) {
    if (x < 1 || y < 1 || x + 2 >= g.width || y + 2 >= g.height)
        return false;
    for (int j = y - 1; j <= y + 2; ++j)
        for (int i = x - 1; i <= x + 2; ++i) {
            const bool inside = i >= x && i <= x + 1 && j >= y && j <= y + 1;
            if (g.IsEnabled(i, j) == inside)
                return false;
        }
    return true;
}

// What a player sees of a band: its boards, colours, piece sizes, where its holes are, how many
// pillars and doors, how many blocks carry a state and how many share one piece.
struct Looks {
    std::set<std::pair<int, int>> boards;
    std::set<std::string> holePlaces;  // "inner", "corner"
    int colours = 0, largestPiece = 0, doors = 0, stateBlocks = 0, statesOnAPiece = 0, pillars = 0;

    void Add(const LevelData& l) {
        const int w = l.GetGridWidth(), h = l.GetGridHeight();
        const GridData& g = *l.GridData();
        boards.insert({w, h});
        std::set<PuzzleColor> cs;
        int states = 0;
        for (const BlockData& b : l.blocks) {
            cs.insert(b.color);
            largestPiece = std::max(largestPiece, b.Size());
            statesOnAPiece = std::max(statesOnAPiece, static_cast<int>(b.cellStates.size()));
            states += static_cast<int>(b.cellStates.size());
        }
        colours = std::max(colours, static_cast<int>(cs.size()));
        stateBlocks = std::max(stateBlocks, states);
        doors = std::max(doors, static_cast<int>(l.doors.size()));
        int standing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                standing += Pillar(g, x, y) ? 1 : 0;
        pillars = std::max(pillars, standing);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (g.IsEnabled(x, y))
                    continue;
                const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                holePlaces.insert(corner ? "corner" : "inner");
            }
    }
};

TEST(LevelCurveTest, EveryBandPastTheFirstHundredAndFiftyBringsSomethingNew) {
    const std::vector<Shipped>& all = AllShipped();
    Looks before;
    for (std::size_t first = 0; first < all.size(); first += kLevelBandSize) {
        Looks band;
        for (std::size_t i = first; i < std::min(all.size(), first + kLevelBandSize); ++i)
            band.Add(all[i].level);
        if (first >= 150) {
            std::vector<std::string> news;
            for (const auto& b : band.boards)
                if (!before.boards.count(b))
                    news.push_back("a board size");
            for (const std::string& p : band.holePlaces)
                if (!before.holePlaces.count(p))
                    news.push_back("holes in new places");
            if (band.colours > before.colours)
                news.push_back("a colour");
            if (band.largestPiece > before.largestPiece)
                news.push_back("larger pieces");
            if (band.doors > before.doors)
                news.push_back("more doors");
            if (band.pillars > before.pillars)
                news.push_back("more pillars");
            if (band.stateBlocks > before.stateBlocks)
                news.push_back("more blocks with a state");
            if (band.statesOnAPiece > before.statesOnAPiece)
                news.push_back("block states combined on a piece");
            EXPECT_FALSE(news.empty()) << "levels " << first + 1 << "-" << first + kLevelBandSize;
        }
        before.boards.insert(band.boards.begin(), band.boards.end());
        before.holePlaces.insert(band.holePlaces.begin(), band.holePlaces.end());
        before.colours = std::max(before.colours, band.colours);
        before.largestPiece = std::max(before.largestPiece, band.largestPiece);
        before.doors = std::max(before.doors, band.doors);
        before.pillars = std::max(before.pillars, band.pillars);
        before.stateBlocks = std::max(before.stateBlocks, band.stateBlocks);
        before.statesOnAPiece = std::max(before.statesOnAPiece, band.statesOnAPiece);
    }
    EXPECT_LE(before.colours, 9);
}

TEST(LevelCurveTest, APlayerWhoNeverBuysCoinsCanPayForEveryToolTheSolutionsUse) {
    // The worst luck: the lowest reward for every piece, and the tools bought before the level's
    // first reward comes in.
    std::int64_t coins = PlayerDataHandler::DefaultInitialCoins;
    std::int64_t spent = 0;
    for (const Shipped& s : AllShipped()) {
        coins -= s.solution.coins;
        spent += s.solution.coins;
        ASSERT_GE(coins, 0) << "level " << s.level.levelNumber;
        // A level pays back at least the tools it needs, so the balance never drains.
        EXPECT_GE(s.level.minCoinReward * static_cast<std::int64_t>(s.level.blocks.size()), s.solution.coins)
            << "level " << s.level.levelNumber;
        coins += s.level.minCoinReward * static_cast<std::int64_t>(s.level.blocks.size());
    }
    EXPECT_GT(spent, 0) << "no shipped solution uses a tool";
}

}  // namespace
}  // namespace Quillory
