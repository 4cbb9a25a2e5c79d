#pragma once
// The level play controller of the play scene. For now it carries what the board objects rely on:
// the colour table and the one shared property block they colour their renderers through, the cup
// counters, the player-control flag and the coin reward of the level. Scene start, the per-frame
// input, the level clock and the outcomes are added with level play; until then the last piece's
// notice and the coin burst of a leaving piece go to the hooks below.
//
// One per play scene, reached through Instance() (the newest replaces an older one, whose object is
// destroyed). While it is the instance, the board's colour lookup reads its table.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Singleton.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "game/board/LevelData.h"
#include "game/board/PuzzleColorConfig.h"

namespace Quillory {

class IngameManager : public engine::Singleton<IngameManager, engine::SingletonPolicy::Replace> {
  public:
    // Configured on the scene object: the colour table.
    std::vector<PuzzleColorConfig> puzzleColorConfigs;

    // The colour of the first entry for color; without one the first entry's colour; white for an
    // empty table.
    glm::vec4 GetColor(PuzzleColor color) const;
    // The property block every board renderer sets "_Color" through (each renderer keeps a copy).
    engine::MaterialPropertyBlock& MPB();

    std::int32_t TotalCupCount() const { return totalCupCount; }
    void TotalCupCount(std::int32_t value) { totalCupCount = value; }
    std::int32_t CurrentCupCount() const { return currentCupCount; }
    void CurrentCupCount(std::int32_t value) { currentCupCount = value; }

    // True while the player cannot act: exit routines and tools hold it while they run.
    bool StopControl() const { return stopControl; }
    void StopControl(bool value) { stopControl = value; }

    // The record being played; the controller keeps it for the attempt, so the board may point at it.
    const ::Quillory::LevelData* LevelData() const { return levelData.get(); }
    void SetLevelData(::Quillory::LevelData data);

    // A fresh draw on every read: an integer between the level's minCoinReward and maxCoinReward,
    // both included; 0 without a level.
    std::int32_t CoinReward();

    // Called by the exit routine of the last piece to leave the board: takes the player's control
    // and hands the outcome to onAllPiecesFinished.
    void AllPiecesFinished();
    std::function<void()> onAllPiecesFinished;
    // The coin burst of a leaving piece at worldPos with its drawn amount (the in-game view credits
    // the coins).
    void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount);
    std::function<void(const glm::vec3&, std::int32_t)> onCreateCoinEffect;

    // Scene assets set "puzzleColorConfigs": [{"puzzleColor": "Red" or 0, "color": [r, g, b, a]}].
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

    std::int32_t totalCupCount = 0;
    std::int32_t currentCupCount = 0;
    bool stopControl = false;

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    std::unique_ptr<engine::MaterialPropertyBlock> propertyBlock;
    std::unique_ptr<::Quillory::LevelData> levelData;
};

}  // namespace Quillory
