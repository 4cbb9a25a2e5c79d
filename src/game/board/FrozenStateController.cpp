/*
 * Shows and puts away a block's ice, taking whether its own object is active as the frozen state
 * instead of keeping a separate flag.
 */
#include "game/board/FrozenStateController.h"

#include "engine/core/Object.h"

namespace Quillory {

bool FrozenStateController::IsFrozen() const {
    return object().activeSelf();
}

void FrozenStateController::OnInit() {
    if (engine::SpriteRenderer* s = frozenSprite.get())
        s->setEnabled(true);
}

void FrozenStateController::BreakState() {
    if (engine::SpriteRenderer* s = frozenSprite.get())
        s->setEnabled(false);
    object().setActive(false);
}

}  // namespace Quillory
