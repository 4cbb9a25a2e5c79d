/*
 * Linear searches, small calculations and range repair over one level's own members. The lookups
 * hand out pointers into the vectors, so a pointer must not be kept across a change to the vector
 * it came from, such as RemoveBlock or InitializeDefaultPowerUps.
 */
#include "game/board/LevelData.h"

#include <algorithm>

#include "engine/core/Random.h"

namespace Quillory {

void LevelData::InitializeGrid(std::int32_t width, std::int32_t height) {
    gridData.emplace(width, height);
}

const BlockData* LevelData::GetBlockAtPosition(CellCoord pos) const {
    for (const BlockData& b : blocks)
        if (b.ContainsPosition(pos))
            return &b;
    return nullptr;
}

bool LevelData::RemoveBlock(std::int32_t blockID) {
    return std::erase_if(blocks, [blockID](const BlockData& b) { return b.blockID == blockID; }) > 0;
}

std::int32_t LevelData::GetCoinReward(engine::Random& random) const {
    return random.rangeInclusive(minCoinReward, maxCoinReward);
}

float LevelData::GetStarTimeThreshold(std::int32_t starCount) const {
    const std::int32_t stars = std::clamp(starCount, 1, 3);
    // With the defaults of 180 s and 60 percent, two stars need 108 s left. A count of 0 is
    // treated as 1 and a count of 5 as 3.
    const float percent = stars == 1 ? oneStarPercent : stars == 2 ? twoStarPercent : threeStarPercent;
    return totalLevelTime * percent / 100.0f;
}

void LevelData::InitializeDefaultPowerUps() {
    powerUps = {
        {PowerUpType::Saw, 15, 1},     {PowerUpType::Hammer, 25, 15},  {PowerUpType::Key, 50, 30},
        {PowerUpType::Cooler, 75, 45}, {PowerUpType::Magnet, 100, 60},
    };
}

const PowerUpData* LevelData::GetPowerUpData(PowerUpType type) const {
    for (const PowerUpData& p : powerUps)
        if (p.powerUpType == type)
            return &p;
    return nullptr;
}

void LevelData::Normalize() {
    if (gridData) {
        gridData->width =
            std::clamp(gridData->width, ::Quillory::GridData::MIN_SIZE, ::Quillory::GridData::MAX_SIZE);
        gridData->height =
            std::clamp(gridData->height, ::Quillory::GridData::MIN_SIZE, ::Quillory::GridData::MAX_SIZE);
    }
    // The minimum is settled first because the maximum is then raised to it: -5 and -10 become 0
    // and 0.
    minCoinReward = std::max(0, minCoinReward);
    maxCoinReward = std::max(maxCoinReward, minCoinReward);
}

}  // namespace Quillory
