/*
 * Shows the lock sprite and later hides it together with its object, whose own active flag IsShown
 * reports; an unset sprite is skipped.
 */
#include "game/board/LockedStateController.h"

#include "engine/core/Object.h"

namespace Quillory {

void LockedStateController::OnInit() {
    if (engine::SpriteRenderer* s = lockedSprite.get())
        s->setEnabled(true);
}

void LockedStateController::BreakState() {
    if (engine::SpriteRenderer* s = lockedSprite.get())
        s->setEnabled(false);
    object().setActive(false);
}

bool LockedStateController::IsShown() const {
    return object().activeSelf();
}

}  // namespace Quillory
