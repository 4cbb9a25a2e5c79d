#pragma once
// The countdown of a decaying block, with its flames and its number: a child of the block template,
// hidden until the block's state starts it. The countdown goes down in whole seconds of game time,
// halts frame by frame while the attempt is not being played (a revive offer, the end), and burns
// the block's cups at 0 (BlockController::BlockDecayed). Both routines run on this view's object,
// so hiding the view ends them.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Overlay.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "game/board/BlockController.h"

namespace Quillory {

class DecayStateController : public engine::Component {
  public:
    engine::Ref<engine::SpriteRenderer> flamesRenderer;
    engine::Ref<engine::Object> modelTrans;        // turned to face world +z when started
    engine::Ref<engine::WorldText> countdownText;  // the whole seconds left
    std::vector<std::shared_ptr<const engine::Image>> flamesSprites;
    engine::Ref<BlockController> owner;
    engine::RoutineHandle countdownRoutine;
    engine::RoutineHandle flamesAnimRoutine;
    float flamesAnimSpeed = 0.1f;

    float RemainingTime() const { return timeRemaining; }
    float DecayTime() const { return decayTime; }
    bool CountdownRunning() const { return countdownRoutine.running(); }

    // Starts the flames (with a renderer and frames) and the countdown from time seconds.
    void OnInit(BlockController* ownerBlock, float time);
    // Stops the countdown only; the flames go on and the remaining time is kept.
    void StopDecayTime();
    // Stops both routines and hides the view.
    void BreakState();

  private:
    engine::Routine CRAnimateFlames();
    engine::Routine CRCountdownTimer();

    float timeRemaining = 0.0f;
    float decayTime = 0.0f;
};

}  // namespace Quillory
