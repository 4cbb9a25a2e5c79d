#pragma once
// One authored level: board shape, starting pieces, doors, tools, coin range, clock with its star
// thresholds, background colours and authoring-only state weights. Read-only while it is played.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec4.hpp>

#include "game/board/BlockData.h"
#include "game/board/DoorData.h"
#include "game/board/GridData.h"
#include "game/board/PowerUpData.h"
#include "game/board/StateProbabilityConfig.h"

namespace engine {
class Random;
}

namespace Quillory {

class LevelData {
  public:
    std::int32_t levelNumber = 1;
    std::optional<::Quillory::GridData> gridData;
    std::vector<BlockData> blocks;
    std::vector<DoorData> doors;
    std::vector<PowerUpData> powerUps;
    std::int32_t minCoinReward = 5;
    std::int32_t maxCoinReward = 15;
    float totalLevelTime = 180.0f;
    float oneStarPercent = 30.0f;
    float twoStarPercent = 60.0f;
    float threeStarPercent = 90.0f;
    glm::vec4 backgroundTopColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 backgroundBottomColor{0.5f, 0.5f, 0.5f, 1.0f};
    StateProbabilityConfig stateProbability;

    // The grid, or absent (a level without one builds no board).
    const ::Quillory::GridData* GridData() const { return gridData ? &*gridData : nullptr; }
    ::Quillory::GridData* GridData() { return gridData ? &*gridData : nullptr; }
    std::int32_t GetGridWidth() const { return gridData ? gridData->width : 0; }
    std::int32_t GetGridHeight() const { return gridData ? gridData->height : 0; }
    bool IsGridInitialized() const { return gridData.has_value(); }
    // A new grid of the (clamped) size with every cell disabled.
    void InitializeGrid(std::int32_t width, std::int32_t height);

    // The first piece that covers pos, or absent.
    const BlockData* GetBlockAtPosition(CellCoord pos) const;
    // Removes every piece with the id; true when one was removed.
    bool RemoveBlock(std::int32_t blockID);
    // A uniform draw in [minCoinReward, maxCoinReward], both included.
    std::int32_t GetCoinReward(engine::Random& random) const;
    // Seconds still on the clock needed for starCount stars (clamped to 1..3).
    float GetStarTimeThreshold(std::int32_t starCount) const;
    // Replaces powerUps by the default table: Saw 15/1, Hammer 25/15, Key 50/30, Cooler 75/45,
    // Magnet 100/60 (cost / unlock level).
    void InitializeDefaultPowerUps();
    // The first tool entry of the type, or absent.
    const PowerUpData* GetPowerUpData(PowerUpType type) const;

    // What the level editor applies after every edit: with a grid, width and height are clamped to
    // the grid's size range (the flag array is not resized); the coin range is made non-negative
    // and ordered.
    void Normalize();
};

}  // namespace Quillory
