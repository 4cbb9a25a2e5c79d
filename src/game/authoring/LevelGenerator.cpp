/*
 * Makes levels by trial: draws random boards to a plan, has each one solved, keeps the one whose
 * extra drops lie nearest the plan's wish, then derives clock, stars and coins from its solution.
 * ForLevel takes the plan from DifficultyCurve and calls Generate with a new seed each round until
 * one succeeds; Generate gives each attempt its own Builder. The random draws of one Generate call
 * come in sequence from a single seeded generator, so adding, dropping or reordering a draw can
 * change every later board of that seed.
 */
#include "game/authoring/LevelGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/Random.h"
#include "game/authoring/DifficultyCurve.h"
#include "game/authoring/LevelDifficulty.h"
#include "game/authoring/LevelSolver.h"

namespace Quillory {

namespace {

using Shape = std::vector<CellCoord>;

// The shapes by size, one orientation each; the others are made by turning them.
const std::array<std::vector<Shape>, 6> kShapes{{
    {},
    {{{0, 0}}},
    {{{0, 0}, {1, 0}}},
    {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
    {{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
     {{0, 0}, {1, 0}, {2, 0}, {0, 1}},
     {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
     {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}},
     {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}},
     {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}},
     {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
     {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}},
     {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
}};

// A quarter turn, moved back so that no offset is negative.
Shape Turn(const Shape& s) {
    Shape out;
    for (CellCoord c : s)
        out.push_back({c.y, -c.x});
    // Both minima start at 0, so the shift only ever undoes negative offsets. The bar {0,0} {1,0}
    // {2,0} turns to {0,0} {0,-1} {0,-2} and is moved up by 2 to {0,2} {0,1} {0,0}.
    std::int32_t minX = 0, minY = 0;
    for (CellCoord c : out)
        minX = std::min(minX, c.x), minY = std::min(minY, c.y);
    for (CellCoord& c : out)
        c = {c.x - minX, c.y - minY};
    return out;
}

// The order matters: a plan with n colours uses the first n entries, for doors and pieces alike,
// so n may not exceed the nine listed here.
constexpr std::array<PuzzleColor, 9> kPalette{PuzzleColor::Red,    PuzzleColor::Blue,   PuzzleColor::Green,
                                              PuzzleColor::Yellow, PuzzleColor::Purple, PuzzleColor::Orange,
                                              PuzzleColor::Pink,   PuzzleColor::Cyan,   PuzzleColor::Gray};

// Flood fill from the first open cell: the board is in one piece if the fill reaches as many cells
// as are open. Cells that touch only at a corner do not count as joined, and a board with no open
// cell is reported as not connected.
bool BoardConnected(const GridData& grid) {
    std::vector<CellCoord> open;
    for (std::int32_t y = 0; y < grid.height; ++y)
        for (std::int32_t x = 0; x < grid.width; ++x)
            if (grid.IsEnabled(x, y))
                open.push_back({x, y});
    if (open.empty())
        return false;
    std::vector<CellCoord> reached{open.front()};
    std::vector<bool> seen(static_cast<std::size_t>(grid.width * grid.height), false);
    seen[static_cast<std::size_t>(open.front().x + open.front().y * grid.width)] = true;
    // The list is both the queue and the result and grows while it is walked, hence the index and
    // the copied cell: push_back may move the elements.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        const CellCoord c = reached[i];
        for (CellCoord n : {CellCoord{c.x - 1, c.y}, CellCoord{c.x + 1, c.y}, CellCoord{c.x, c.y - 1},
                            CellCoord{c.x, c.y + 1}}) {
            // IsEnabled is asked first and has to be false for a neighbour off the board, because
            // the index into seen is valid only for cells on it.
            if (!grid.IsEnabled(n) || seen[static_cast<std::size_t>(n.x + n.y * grid.width)])
                continue;
            seen[static_cast<std::size_t>(n.x + n.y * grid.width)] = true;
            reached.push_back(n);
        }
    }
    return reached.size() == open.size();
}

// Draws one candidate board. It keeps references to the plan and the generator, so both must
// outlive it.
class Builder {
  public:
    Builder(const LevelPlan& plan, engine::Random& random) : plan_(plan), random_(random) {}

    // The order of the steps is fixed by what each one reads: doors need the holes to avoid them,
    // pieces need holes and doors, and states need the pieces. On false the level is left half
    // filled and the caller has to drop it.
    bool Build(LevelData& level) {
        level = LevelData{};
        level.levelNumber = plan_.levelNumber;
        level.InitializeGrid(plan_.width, plan_.height);
        level.gridData->FillAll();
        level.InitializeDefaultPowerUps();
        level.stateProbability = plan_.states;
        level.backgroundTopColor = plan_.backgroundTop;
        level.backgroundBottomColor = plan_.backgroundBottom;
        Holes(*level.gridData);
        if (!Doors(level))
            return false;
        if (!Pieces(level))
            return false;
        States(level);
        return true;
    }

  private:
    // Corner cuts and pillars come first and count towards the plan's holes; single inner cells
    // make up the rest. With the corner style and 8 holes, four are the corners and four are drawn
    // inside. Cutting the corners of a full grid cannot split it when both sides are at least
    // three cells, so only the later holes are tested.
    void Holes(GridData& grid) {
        std::int32_t made = 0;
        if (plan_.holeStyle == HoleStyle::Corners)
            for (CellCoord c : {CellCoord{0, 0}, CellCoord{grid.width - 1, 0}, CellCoord{0, grid.height - 1},
                                CellCoord{grid.width - 1, grid.height - 1}})
                if (made < plan_.holes) {
                    grid.SetEnabled(c, false);
                    ++made;
                }
        if (plan_.holeStyle == HoleStyle::Pillars)
            made = Pillars(grid);
        // Drawing from 1 to width - 2 leaves the border to the doors. After 200 tries the board
        // simply keeps fewer holes; this is not a failure.
        for (std::int32_t tries = 0; made < plan_.holes && tries < 200; ++tries) {
            const CellCoord c{random_.rangeInclusive(1, grid.width - 2),
                              random_.rangeInclusive(1, grid.height - 2)};
            if (!grid.IsEnabled(c))
                continue;
            grid.SetEnabled(c, false);
            if (BoardConnected(grid))
                ++made;
            else
                grid.SetEnabled(c, true);
        }
    }

    // 2x2 pillars inside the border, a free cell apart from each other, as many as the holes allow.
    std::int32_t Pillars(GridData& grid) {
        // Counts cells, not pillars: 8 holes allow two pillars, 10 also two, and the remaining two
        // cells are left to the single holes.
        std::int32_t made = 0;
        for (std::int32_t tries = 0; made + 4 <= plan_.holes && tries < 200; ++tries) {
            const CellCoord c{random_.rangeInclusive(1, grid.width - 3),
                              random_.rangeInclusive(1, grid.height - 3)};
            bool clear = true;
            // Looks at the 2x2 block and the ring around it. As c stays between 1 and width - 3,
            // the ring runs from 0 to width - 1 at most and never leaves the board.
            for (std::int32_t y = c.y - 1; y <= c.y + 2; ++y)
                for (std::int32_t x = c.x - 1; x <= c.x + 2; ++x)
                    clear = clear && grid.IsEnabled(x, y);
            if (!clear)
                continue;
            const std::array<CellCoord, 4> cells{c, CellCoord{c.x + 1, c.y}, CellCoord{c.x, c.y + 1},
                                                 CellCoord{c.x + 1, c.y + 1}};
            for (CellCoord h : cells)
                grid.SetEnabled(h, false);
            if (BoardConnected(grid)) {
                made += 4;
            } else {
                for (CellCoord h : cells)
                    grid.SetEnabled(h, true);
            }
        }
        return made;
    }

    bool Doors(LevelData& level) {
        const GridData& grid = *level.gridData;
        // Corner cells are left out, so each listed cell lies on one side only and appears once.
        std::vector<CellCoord> border;
        for (std::int32_t x = 1; x < grid.width - 1; ++x)
            border.push_back({x, 0}), border.push_back({x, grid.height - 1});
        for (std::int32_t y = 1; y < grid.height - 1; ++y)
            border.push_back({0, y}), border.push_back({grid.width - 1, y});
        const std::int32_t total = plan_.colors + plan_.extraDoors;
        // The first plan_.colors doors give every colour one door; the extra doors take a random
        // colour among those.
        for (std::int32_t i = 0; i < total; ++i) {
            const PuzzleColor color =
                i < plan_.colors
                    ? kPalette[static_cast<std::size_t>(i)]
                    : kPalette[static_cast<std::size_t>(random_.rangeExclusive(0, plan_.colors))];
            bool placed = false;
            for (int tries = 0; tries < 100 && !placed; ++tries) {
                const CellCoord c = border[static_cast<std::size_t>(
                    random_.rangeExclusive(0, static_cast<int>(border.size())))];
                // Doors keep apart so each reads as its own; none stands in a cut corner.
                const bool crowded =
                    std::any_of(level.doors.begin(), level.doors.end(), [&](const DoorData& d) {
                        return std::abs(d.position.x - c.x) + std::abs(d.position.y - c.y) <
                               plan_.doorSpacing;
                    });
                if (crowded || !grid.IsEnabled(c))
                    continue;
                level.doors.emplace_back(c, color);
                placed = true;
            }
            // One door without a place after 100 tries gives up the whole board, since a missing
            // door could leave a colour with no way out.
            if (!placed)
                return false;
        }
        return true;
    }

    Shape RandomShape(std::int32_t index) {
        // The first pieces are small, so every level keeps a few easy movers.
        const std::int32_t top =
            std::max(1, std::min(plan_.maxPieceSize, index < 2 ? 2 : plan_.maxPieceSize));
        // One-cell pieces appear only if the plan's largest size is 1. With a largest size of 4,
        // the first two pieces have exactly two cells and the later ones two to four. The size
        // indexes kShapes, so the plan may not ask for more than five.
        const std::int32_t size = random_.rangeInclusive(std::min(top, 2), top);
        const auto& shapes = kShapes[static_cast<std::size_t>(size)];
        Shape s =
            shapes[static_cast<std::size_t>(random_.rangeExclusive(0, static_cast<int>(shapes.size())))];
        for (int turns = random_.rangeInclusive(0, 3); turns > 0; --turns)
            s = Turn(s);
        return s;
    }

    // Places the pieces one by one at random and fails the board if one finds no room in 200
    // tries, so a board that passes holds exactly plan_.pieces pieces. Miss relies on that count.
    bool Pieces(LevelData& level) {
        const GridData& grid = *level.gridData;
        std::vector<bool> taken(static_cast<std::size_t>(grid.width * grid.height), false);
        for (std::int32_t i = 0; i < plan_.pieces; ++i) {
            // Colours go round in turn, so five pieces in three colours take entries 0, 1, 2, 0, 1
            // and every colour has a piece once there are as many pieces as colours.
            const PuzzleColor color = kPalette[static_cast<std::size_t>(i % plan_.colors)];
            bool placed = false;
            for (int tries = 0; tries < 200 && !placed; ++tries) {
                const Shape shape = RandomShape(i);
                const CellCoord at{random_.rangeExclusive(0, grid.width),
                                   random_.rangeExclusive(0, grid.height)};
                BlockData piece(i + 1, color);
                bool fits = true;
                for (CellCoord o : shape) {
                    const CellCoord c{at.x + o.x, at.y + o.y};
                    // A piece may start on a door of another colour but not on one of its own.
                    const bool ownDoor =
                        std::any_of(level.doors.begin(), level.doors.end(),
                                    [&](const DoorData& d) { return d.position == c && d.color == color; });
                    if (!grid.IsEnabled(c) || taken[static_cast<std::size_t>(c.x + c.y * grid.width)] ||
                        ownDoor) {
                        fits = false;
                        break;
                    }
                    piece.positions.push_back(c);
                }
                if (!fits)
                    continue;
                // Cells are marked only once the whole shape fits, so a failed try leaves nothing
                // behind.
                for (CellCoord c : piece.positions)
                    taken[static_cast<std::size_t>(c.x + c.y * grid.width)] = true;
                level.blocks.push_back(std::move(piece));
                placed = true;
            }
            if (!placed)
                return false;
        }
        return true;
    }

    void Assign(BlockData& piece, CellCoord cell, BlockState state) {
        piece.SetCellState(cell, state);
        // Only decaying cells draw a time, rounded to a whole number; the other states take
        // nothing from the generator here.
        if (state == BlockState::Decay) {
            const StateProbabilityConfig& w = plan_.states;
            piece.SetCellDecayTime(cell, std::round(random_.range(w.minDecayTime, w.maxDecayTime)));
        }
    }

    // One draw per cell from the weights, at most statesPerPiece state blocks per piece and
    // maxStateBlocks in the level; the level that brings a state in gets exactly one of it.
    void States(LevelData& level) {
        // The introducing level skips the weights and the limits below: one random cell of one
        // random piece gets the new state. It needs at least one piece to choose from.
        if (plan_.introduces != BlockState::None) {
            BlockData& piece = level.blocks[static_cast<std::size_t>(
                random_.rangeExclusive(0, static_cast<int>(level.blocks.size())))];
            Assign(piece,
                   piece.positions[static_cast<std::size_t>(
                       random_.rangeExclusive(0, static_cast<int>(piece.positions.size())))],
                   plan_.introduces);
            return;
        }
        const StateProbabilityConfig& w = plan_.states;
        // Also keeps the draw below from being made over an empty range.
        if (w.TotalWeight() <= 0 || plan_.maxStateBlocks <= 0)
            return;
        std::int32_t made = 0;
        for (BlockData& piece : level.blocks) {
            for (CellCoord cell : piece.positions) {
                // Leaves this piece only. Once the level's limit is reached, each later piece
                // stops here at its first cell without drawing.
                if (made >= plan_.maxStateBlocks ||
                    static_cast<std::int32_t>(piece.cellStates.size()) >= plan_.statesPerPiece)
                    break;
                std::int32_t draw = random_.rangeExclusive(0, w.TotalWeight());
                BlockState state = BlockState::None;
                // Walks the weights by subtracting each from the draw until it falls below 0. With
                // weights 82, 5, 5 and 8, a draw of 89 becomes 7, then 2, then -3 and gives
                // Locked; 95 becomes 13, 8, 3 and is left to Decay.
                if ((draw -= w.noneWeight) < 0)
                    state = BlockState::None;
                else if ((draw -= w.frozenWeight) < 0)
                    state = BlockState::Frozen;
                else if ((draw -= w.lockedWeight) < 0)
                    state = BlockState::Locked;
                else
                    state = BlockState::Decay;
                if (state == BlockState::None)
                    continue;
                Assign(piece, cell, state);
                ++made;
            }
        }
    }

    const LevelPlan& plan_;
    engine::Random& random_;
};

// How far a solution is from the plan's wish, 0 inside the range.
std::int32_t Miss(const LevelPlan& plan, const LevelSolution& s) {
    const std::int32_t extra = s.drops - plan.pieces;
    return extra < plan.minExtraDrops   ? plan.minExtraDrops - extra
           : extra > plan.maxExtraDrops ? extra - plan.maxExtraDrops
                                        : 0;
}

}  // namespace

// Tries up to the smaller of the two attempt limits; boards that fail to build or solve use up
// attempts too. The result is ok as soon as one board is solved with proof, even if its extra
// drops lie outside the wish, and carries a reason otherwise.
LevelGenerator::Result LevelGenerator::Generate(const LevelPlan& plan, std::uint64_t seed,
                                                const SolverSettings& settings, std::int32_t maxAttempts) {
    engine::Random random(seed);
    // A candidate that needs a long search is either unsolvable or no fun; give it up early.
    SolverSettings candidate = settings;
    candidate.maxStates = std::min<std::size_t>(settings.maxStates, plan.candidateStates);
    Result best;
    best.reason = "no candidate could be built and solved";
    std::int32_t bestMiss = 0;
    for (std::int32_t attempt = 1; attempt <= std::min(maxAttempts, plan.attempts); ++attempt) {
        LevelData level;
        if (!Builder(plan, random).Build(level))
            continue;
        const LevelSolver::Result solved = LevelSolver::Solve(level, candidate);
        if (!solved.solved || !solved.complete)
            continue;  // unsolvable, or its shortest solution is not proven
        const std::int32_t miss = Miss(plan, solved.solution);
        // Among boards as near the wish, the one whose proof took the longest search, or the one of
        // the highest difficulty figure.
        const bool harder = plan.hardestFit && best.ok && miss == bestMiss &&
                            (plan.hardestByFigure ? LevelDifficulty::Of(level, solved.solution).figure >
                                                        LevelDifficulty::Of(best.level, best.solution).figure
                                                  : solved.statesExplored > best.solution.statesExplored);
        // A smaller miss wins whatever the difficulty; the harder board wins only between equal
        // misses.
        if (!best.ok || miss < bestMiss || harder) {
            best.ok = true;
            best.reason.clear();
            best.level = std::move(level);
            best.solution = solved.solution;
            bestMiss = miss;
        }
        best.attempts = attempt;
        // Without hardestFit the first board inside the wish ends the search. With it every
        // attempt is spent, as a later board may be harder.
        if (miss == 0 && !plan.hardestFit)
            break;
    }
    // Clock, stars and coins play no part in the choice, so they are worked out once, for the
    // board that was kept.
    if (best.ok)
        FinishRecord(best.level, best.solution, settings);
    return best;
}

// Level 1 is the fixed tutorial board and has only to be solvable. Any other level gets up to
// eight rounds of Generate, four to its plan and four to an eased one, and comes back not ok if
// all of them fail.
LevelGenerator::Result LevelGenerator::ForLevel(std::int32_t n, std::uint64_t seed,
                                                const SolverSettings& settings) {
    if (n == 1) {
        Result made;
        made.level = TutorialLevel();
        const LevelSolver::Result solved = LevelSolver::Solve(made.level, settings);
        made.ok = solved.solved;
        made.reason = solved.reason;
        made.solution = solved.solution;
        made.attempts = 1;
        FinishRecord(made.level, made.solution, settings);
        return made;
    }
    constexpr std::uint64_t kRounds = 4;
    const LevelPlan plan = DifficultyCurve::PlanFor(n);
    Result made;
    const auto roundSeed = [&](std::uint64_t round) {
        // Levels of one seed differ by n and rounds by a large step, so each round draws other
        // boards. Seed 1, level 5, round 0 gives 1000008. The sum is unsigned and may wrap without
        // harm.
        return seed * 1000003ULL + static_cast<std::uint64_t>(n) + round * 7919ULL * 1000003ULL;
    };
    for (std::uint64_t round = 0; round < kRounds && !made.ok; ++round)
        made = Generate(plan, roundSeed(round), settings);
    // A level whose every round failed gets easier rounds: half the blocks with a state and twice
    // the search for each candidate. Levels made in the first rounds stay as they are.
    LevelPlan eased = plan;
    // The halving never cuts below 4 and leaves smaller limits alone: 11 becomes 5, 6 becomes 4,
    // and 1 stays 1.
    eased.maxStateBlocks = std::max(plan.maxStateBlocks / 2, std::min(plan.maxStateBlocks, 4));
    eased.candidateStates = plan.candidateStates * 2;
    // The round numbers run on from 4, so the eased rounds do not repeat the seeds already tried.
    // Generate still caps the doubled search at settings.maxStates.
    for (std::uint64_t round = kRounds; round < 2 * kRounds && !made.ok; ++round)
        made = Generate(eased, roundSeed(round), settings);
    return made;
}

// A hand-made board: each piece lies in the same row as its door with nothing in between, so red
// goes straight left and blue straight right.
LevelData LevelGenerator::TutorialLevel() {
    LevelData level;
    level.levelNumber = 1;
    level.InitializeGrid(4, 5);
    level.gridData->FillAll();
    level.InitializeDefaultPowerUps();
    BlockData red(1, PuzzleColor::Red);
    red.positions = {{1, 3}, {2, 3}};
    BlockData blue(2, PuzzleColor::Blue);
    blue.positions = {{1, 1}, {2, 1}};
    level.blocks = {red, blue};
    level.doors = {DoorData({0, 3}, PuzzleColor::Red), DoorData({3, 1}, PuzzleColor::Blue)};
    level.backgroundTopColor = {0.98f, 0.93f, 0.85f, 1.0f};
    level.backgroundBottomColor = {0.95f, 0.74f, 0.55f, 1.0f};
    return level;
}

void LevelGenerator::FinishRecord(LevelData& level, const LevelSolution& solution,
                                  const SolverSettings& settings) {
    // The clock leaves three times the human-pace time and a margin; stars are the time still left
    // for finishing within 1.5x, 2.2x and 2.6x that time (plus a few seconds each).
    const float t = std::max(solution.seconds, settings.secondsPerMove);
    // Rounded up to a multiple of 5. For t = 20 the clock is 80, and the marks are 56, 32 and 16
    // percent, from 35, 54 and 67 used.
    const float total = std::ceil((3.0f * t + 20.0f) / 5.0f) * 5.0f;
    auto percentLeft = [&](float used) { return std::floor(100.0f * (total - used) / total); };
    // The caps keep each mark at least five points below the one above it, so the stars stay in
    // order on short clocks too.
    float three = std::min(95.0f, percentLeft(1.5f * t + 5.0f));
    float two = std::min(three - 5.0f, percentLeft(2.2f * t + 10.0f));
    float one = std::min(two - 5.0f, std::max(5.0f, percentLeft(2.6f * t + 15.0f)));
    level.totalLevelTime = total;
    level.threeStarPercent = three;
    level.twoStarPercent = two;
    level.oneStarPercent = std::max(1.0f, one);

    // Coins per finished piece: the level pays for the tools it needs and leaves a little over, so a
    // player who plays well can afford a tool of choice now and then.
    const std::int32_t pieces = std::max<std::int32_t>(1, static_cast<std::int32_t>(level.blocks.size()));
    const std::int32_t spare = 12 + level.levelNumber / 10;
    // Both divisions round up. With 48 coins needed, a spare of 12 and 12 pieces, the mean is 5
    // and covers is 4.
    const std::int32_t mean = (solution.coins + spare + pieces - 1) / pieces;
    // Even the lowest draws pay for the tools the solution needs.
    const std::int32_t covers = (solution.coins + pieces - 1) / pieces;
    // In that example mean - 2 would be 3, and 12 pieces at 3 pay only 36; covers raises the
    // minimum to 4, which pays the 48. The maximum is 7.
    level.minCoinReward = std::max({1, mean - 2, covers});
    level.maxCoinReward = mean + 2;
}

}  // namespace Quillory
