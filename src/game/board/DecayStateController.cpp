/*
 * Runs the countdown and the flames of a decaying block as two separate routines. OnInit starts
 * both and may be called again on a reused object; StopDecayTime halts only the countdown and
 * leaves the flames burning, while BreakState ends both and hides the object. When the count runs
 * out, the owner is told first and the state then puts itself away.
 */
#include "game/board/DecayStateController.h"

#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"

namespace Quillory {

namespace {

bool Playing() {
    const IBoardHost* play = GridManager::CurrentHost();
    // Without a host this is false, so the countdown waits too.
    return play && play->IsPlaying();
}

}  // namespace

void DecayStateController::OnInit(BlockController* ownerBlock, float time) {
    owner = ownerBlock;
    decayTime = time;
    // Sets the world rotation, so the model stands upright however its block is turned.
    if (engine::Object* model = modelTrans.get())
        model->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (flamesRenderer && !flamesSprites.empty()) {
        flamesRenderer->object().setActive(true);
        flamesRenderer->setEnabled(true);
        flamesAnimRoutine.stop();
        flamesAnimRoutine = startRoutine(CRAnimateFlames());
    }
    // A countdown left from an earlier use would otherwise run beside the new one, both lowering
    // timeRemaining.
    countdownRoutine.stop();
    countdownRoutine = startRoutine(CRCountdownTimer());
}

void DecayStateController::StopDecayTime() {
    countdownRoutine.stop();
}

void DecayStateController::BreakState() {
    countdownRoutine.stop();
    flamesAnimRoutine.stop();
    object().setActive(false);
}

engine::Routine DecayStateController::CRAnimateFlames() {
    std::size_t i = 0;
    while (object().activeInHierarchy() && !flamesSprites.empty()) {
        if (engine::SpriteRenderer* r = flamesRenderer.get())
            r->sprite = flamesSprites[i];
        i = (i + 1) % flamesSprites.size();
        co_await engine::WaitForSeconds{flamesAnimSpeed};
    }
}

engine::Routine DecayStateController::CRCountdownTimer() {
    timeRemaining = decayTime;
    while (timeRemaining > 0.0f) {
        // Rounded up: a time of 2.5 shows 3, 2, 1 and takes three waits.
        if (engine::WorldText* text = countdownText.get())
            text->text = std::to_string(static_cast<int>(std::ceil(timeRemaining)));
        co_await engine::WaitForSeconds{1.0};
        timeRemaining -= 1.0f;
        // Also reached after the last second, so the block does not decay until play is running.
        co_await engine::WaitUntil{[] { return Playing(); }};
    }
    if (engine::WorldText* text = countdownText.get())
        text->text = "0";
    if (BlockController* block = owner.get()) {
        block->BlockDecayed();
        // Comes last because it stops the very routine that is running here.
        BreakState();
    }
}

}  // namespace Quillory
