#pragma once
// What the play controller needs of the in-game view (the HUD over the board): the tool buttons set
// up from the level, the tool prompt (whether a tool is armed, which one, closing it), the clock
// feed and the coin burst of a leaving piece. The view registers itself with the play controller
// while it exists (IngameManager::SetIngameView) and withdraws when it goes.
#include <cstdint>

#include <glm/vec3.hpp>

#include "game/board/PowerUpType.h"

namespace Quillory {

class LevelData;

class IIngameView {
  public:
    virtual ~IIngameView() = default;

    virtual void InitBoostButtons(const LevelData& levelData) = 0;
    // Hides the tool prompt; with updateBoost one of the armed tool is used up.
    virtual void CloseMessagePanel(bool updateBoost) = 0;
    virtual bool IsMessagePanelShown() const = 0;
    virtual PowerUpType MessagePanelPowerUpType() const = 0;
    virtual void UpdateTime(float timeLeft) = 0;
    virtual void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) = 0;
};

}  // namespace Quillory
