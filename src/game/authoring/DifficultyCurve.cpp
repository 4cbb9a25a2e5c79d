#include "game/authoring/DifficultyCurve.h"

#include <algorithm>
#include <array>

namespace Quillory {

namespace {

struct Tier {
    std::int32_t first;  // first level of the tier
    std::int32_t width, height, colors, pieces, maxPieceSize, holes, extraDoors;
    std::int32_t minExtra, maxExtra;
    glm::vec4 top, bottom;
    HoleStyle holeStyle = HoleStyle::Inner;
    std::int32_t stateBlocks = 0;     // 0: the first hundred's rule by level
    std::int32_t statesPerPiece = 1;  // more than one: frozen, locked and decaying blocks combine
    std::int32_t stateWeight = 0;     // per kind, out of 100; 0: the first hundred's weights
};

// Rows grow with the tier; within a tier the piece count rises by one halfway through.
// One row a tier, kept one line each so the columns can be read down.
// clang-format off
constexpr std::array<Tier, 27> kTiers{{
    {1, 4, 5, 2, 2, 2, 0, 0, 0, 0, {0.98f, 0.93f, 0.85f, 1}, {0.95f, 0.74f, 0.55f, 1}},
    {2, 4, 5, 2, 3, 2, 0, 0, 0, 1, {0.98f, 0.93f, 0.85f, 1}, {0.95f, 0.74f, 0.55f, 1}},
    {6, 5, 6, 3, 4, 3, 1, 0, 0, 1, {0.88f, 0.96f, 0.90f, 1}, {0.55f, 0.80f, 0.62f, 1}},
    {11, 5, 7, 3, 5, 3, 2, 0, 1, 2, {0.86f, 0.92f, 0.99f, 1}, {0.52f, 0.66f, 0.90f, 1}},
    {15, 6, 7, 3, 6, 3, 2, 0, 1, 2, {0.90f, 0.96f, 1.00f, 1}, {0.60f, 0.78f, 0.95f, 1}},
    {30, 6, 8, 4, 6, 4, 2, 1, 1, 2, {0.97f, 0.90f, 0.98f, 1}, {0.78f, 0.58f, 0.88f, 1}},
    {45, 7, 8, 4, 7, 4, 3, 1, 1, 3, {1.00f, 0.91f, 0.86f, 1}, {0.92f, 0.55f, 0.45f, 1}},
    {60, 7, 9, 5, 8, 4, 3, 1, 2, 3, {0.92f, 0.97f, 0.93f, 1}, {0.45f, 0.72f, 0.62f, 1}},
    {80, 8, 10, 6, 9, 4, 4, 2, 2, 4, {0.90f, 0.90f, 0.98f, 1}, {0.42f, 0.46f, 0.78f, 1}},
    // Past the first hundred: a seventh colour, a fifth hole and a third spare door.
    {101, 8, 10, 7, 9, 4, 5, 3, 2, 4, {0.99f, 0.95f, 0.86f, 1}, {0.80f, 0.62f, 0.36f, 1}},
    // From 151 every band of fifty brings one thing a player sees: an eighth colour, pieces of five
    // cells, a larger board with its corners cut, the ninth colour, pillars, blocks with two
    // states, doors on more sides, and so on up to the 10x15 boards of the last bands.
    {151, 8, 10, 8, 9, 4, 5, 3, 2, 4, {0.93f, 0.97f, 0.99f, 1}, {0.40f, 0.70f, 0.80f, 1}},
    {201, 8, 10, 8, 9, 5, 5, 3, 2, 4, {0.99f, 0.92f, 0.92f, 1}, {0.85f, 0.45f, 0.50f, 1}},
    {251, 9, 11, 8, 10, 5, 8, 3, 2, 4, {0.95f, 0.99f, 0.90f, 1}, {0.55f, 0.78f, 0.40f, 1},
     HoleStyle::Corners},
    {301, 9, 11, 9, 10, 5, 6, 4, 2, 4, {0.96f, 0.93f, 0.99f, 1}, {0.62f, 0.50f, 0.86f, 1},
     HoleStyle::Inner, 6, 1, 9},
    {351, 9, 11, 9, 10, 5, 8, 4, 2, 4, {0.99f, 0.96f, 0.90f, 1}, {0.86f, 0.66f, 0.40f, 1},
     HoleStyle::Pillars, 6, 1, 9},
    {401, 9, 12, 9, 10, 5, 7, 4, 2, 4, {0.90f, 0.96f, 0.98f, 1}, {0.36f, 0.62f, 0.74f, 1},
     HoleStyle::Inner, 8, 2, 9},
    {451, 9, 12, 9, 10, 5, 7, 4, 2, 4, {0.98f, 0.91f, 0.95f, 1}, {0.78f, 0.44f, 0.62f, 1},
     HoleStyle::Inner, 11, 2, 9},
    {501, 10, 12, 9, 11, 5, 10, 4, 2, 4, {0.93f, 0.98f, 0.93f, 1}, {0.42f, 0.70f, 0.50f, 1},
     HoleStyle::Corners, 11, 2, 9},
    {551, 10, 12, 9, 11, 5, 8, 7, 2, 4, {0.99f, 0.94f, 0.88f, 1}, {0.88f, 0.56f, 0.34f, 1},
     HoleStyle::Inner, 11, 2, 9},
    {601, 10, 12, 9, 11, 5, 8, 6, 2, 5, {0.92f, 0.92f, 0.99f, 1}, {0.46f, 0.48f, 0.84f, 1},
     HoleStyle::Pillars, 11, 3, 9},
    {651, 10, 13, 9, 11, 5, 10, 6, 2, 5, {0.97f, 0.97f, 0.92f, 1}, {0.70f, 0.64f, 0.40f, 1},
     HoleStyle::Corners, 11, 3, 9},
    {701, 10, 13, 9, 11, 5, 8, 6, 2, 5, {0.94f, 0.99f, 0.97f, 1}, {0.34f, 0.72f, 0.66f, 1},
     HoleStyle::Inner, 11, 3, 9},
    {751, 10, 14, 9, 11, 5, 8, 6, 2, 5, {0.99f, 0.93f, 0.97f, 1}, {0.82f, 0.40f, 0.66f, 1},
     HoleStyle::Pillars, 11, 3, 9},
    {801, 10, 14, 9, 11, 5, 10, 7, 2, 5, {0.91f, 0.95f, 0.99f, 1}, {0.38f, 0.52f, 0.80f, 1},
     HoleStyle::Corners, 11, 3, 9},
    {851, 10, 15, 9, 11, 5, 9, 7, 2, 5, {0.98f, 0.97f, 0.90f, 1}, {0.80f, 0.70f, 0.36f, 1},
     HoleStyle::Inner, 11, 3, 9},
    {901, 10, 15, 9, 11, 5, 12, 7, 2, 5, {0.95f, 0.92f, 0.99f, 1}, {0.58f, 0.44f, 0.82f, 1},
     HoleStyle::Pillars, 11, 3, 9},
    {951, 10, 15, 9, 11, 5, 12, 8, 2, 6, {0.99f, 0.90f, 0.90f, 1}, {0.74f, 0.30f, 0.36f, 1},
     HoleStyle::Corners, 11, 3, 9},
}};
// clang-format on

}  // namespace

LevelPlan DifficultyCurve::PlanFor(std::int32_t n) {
    n = std::clamp(n, 1, kPlannedLevels);
    std::size_t t = 0;
    while (t + 1 < kTiers.size() && kTiers[t + 1].first <= n)
        ++t;
    const Tier& tier = kTiers[t];
    const std::int32_t last = t + 1 < kTiers.size() ? kTiers[t + 1].first - 1 : kPlannedLevels;
    const bool secondHalf = n > (tier.first + last) / 2;
    const bool breather = n % 5 == 0;

    LevelPlan plan;
    plan.levelNumber = n;
    plan.width = tier.width;
    plan.height = tier.height;
    plan.colors = tier.colors;
    plan.pieces = tier.pieces + (secondHalf ? 1 : 0) - (breather ? 1 : 0);
    plan.maxPieceSize = tier.maxPieceSize;
    plan.holes = tier.holes;
    plan.holeStyle = tier.holeStyle;
    // Past the first 150 the border holds more doors, a free cell between neighbours.
    plan.doorSpacing = n > 150 ? 2 : 3;
    // Past 150 every board drawn is solved in a tighter budget, and a level keeps the hardest of
    // them that fits its wish; a breather keeps the first.
    if (n > 150) {
        plan.attempts = n > 700 ? 14 : n > 500 ? 20 : n > 350 ? 30 : 40;
        plan.candidateStates = n > 700 ? 15'000 : n > 500 ? 20'000 : n > 350 ? 25'000 : 40'000;
        plan.hardestFit = !breather;
        plan.hardestByFigure = n > 300;
    }
    plan.statesPerPiece = tier.statesPerPiece;
    plan.extraDoors = tier.extraDoors;
    plan.minExtraDrops = breather ? 0 : tier.minExtra;
    plan.maxExtraDrops = breather ? std::max(tier.minExtra, 1) : tier.maxExtra;
    if (secondHalf && !breather)
        plan.minExtraDrops = std::min(plan.minExtraDrops + 1, plan.maxExtraDrops);
    plan.backgroundTop = tier.top;
    plan.backgroundBottom = tier.bottom;

    // Block states come in with their tools, one kind at a time and in small numbers.
    StateProbabilityConfig& w = plan.states;
    w.noneWeight = 100;
    if (n >= kHammerLevel)
        w.frozenWeight = n < kKeyLevel ? 8 : 5;
    if (n >= kKeyLevel)
        w.lockedWeight = n < kCoolerLevel ? 8 : 5;
    if (n >= kCoolerLevel) {
        w.decayWeight = n < 60 ? 8 : 6;
        w.minDecayTime = 25.0f;
        w.maxDecayTime = 45.0f;
    }
    if (tier.stateWeight > 0)
        w.frozenWeight = w.lockedWeight = w.decayWeight = tier.stateWeight;
    w.noneWeight = 100 - w.frozenWeight - w.lockedWeight - w.decayWeight;
    plan.maxStateBlocks = n < kHammerLevel ? 0 : n < kKeyLevel ? 1 : n < kCoolerLevel ? 2 : n < 80 ? 3 : 4;
    if (tier.stateBlocks > 0)
        plan.maxStateBlocks = tier.stateBlocks;
    if (n == kHammerLevel)
        plan.introduces = BlockState::Frozen;
    if (n == kKeyLevel)
        plan.introduces = BlockState::Locked;
    if (n == kCoolerLevel)
        plan.introduces = BlockState::Decay;
    if (breather)
        plan.maxStateBlocks = std::min(plan.maxStateBlocks, 1);
    return plan;
}

}  // namespace Quillory
