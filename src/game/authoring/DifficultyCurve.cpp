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
};

// Rows grow with the tier; within a tier the piece count rises by one halfway through.
constexpr std::array<Tier, 10> kTiers{{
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
}};

}  // namespace

LevelPlan DifficultyCurve::PlanFor(std::int32_t n) {
    n = std::clamp(n, 1, kTotalLevels);
    std::size_t t = 0;
    while (t + 1 < kTiers.size() && kTiers[t + 1].first <= n)
        ++t;
    const Tier& tier = kTiers[t];
    const std::int32_t last = t + 1 < kTiers.size() ? kTiers[t + 1].first - 1 : kTotalLevels;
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
    w.noneWeight = 100 - w.frozenWeight - w.lockedWeight - w.decayWeight;
    plan.maxStateBlocks = n < kHammerLevel ? 0 : n < kKeyLevel ? 1 : n < kCoolerLevel ? 2 : n < 80 ? 3 : 4;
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
