#pragma once
// What the board needs of the play controller that hosts it: whether the player may act, the
// level's cup counters, the notice that the last piece has left, the one shared property block of
// the board's renderers, the coin reward of a leaving piece and its effect, and the level record and
// whether it is being played. (The colour table reaches the board through BoardColors, whose lookup
// the play controller installs as soon as it wakes, before any board exists.) The play controller implements
// it and hands itself to the board before it builds (GridManager::SetHost); board objects reach it through
// GridManager::CurrentHost(). Without a host the board plays alone: nothing is counted or rewarded and
// nothing is painted through a shared block.
#include <cstdint>

#include <glm/vec3.hpp>

namespace engine {
class MaterialPropertyBlock;
}

namespace Quillory {

class LevelData;

class IBoardHost {
  public:
    virtual ~IBoardHost() = default;

    // True while the player cannot act: exit routines and tools hold it while they run.
    virtual bool StopControl() const = 0;
    virtual void StopControl(bool value) = 0;

    virtual std::int32_t TotalCupCount() const = 0;
    virtual void TotalCupCount(std::int32_t value) = 0;
    virtual std::int32_t CurrentCupCount() const = 0;
    virtual void CurrentCupCount(std::int32_t value) = 0;

    // The last piece has left the board.
    virtual void AllPiecesFinished() = 0;

    // The property block every board renderer sets "_Color" through (each renderer keeps a copy).
    virtual engine::MaterialPropertyBlock& MPB() = 0;

    // A fresh draw on every read.
    virtual std::int32_t CoinReward() = 0;
    // The coin burst of a leaving piece at worldPos with its drawn amount.
    virtual void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) = 0;

    // The record being played (absent before the first attempt) and whether play is running.
    virtual const ::Quillory::LevelData* LevelData() const = 0;
    virtual bool IsPlaying() const = 0;
};

}  // namespace Quillory
