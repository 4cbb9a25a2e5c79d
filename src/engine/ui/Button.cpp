/*
 * Routes a Click event through click(), so pointer and code presses meet the same active and
 * interactable check, and leaves other kinds to Selectable.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::click() {
    if (isActiveAndEnabled() && isInteractable())
        onClick.invoke();
}

bool Button::handlesPointer(PointerEventKind kind) const {
    return kind == PointerEventKind::Click || Selectable::handlesPointer(kind);
}

void Button::onPointer(PointerEventKind kind, const PointerEvent& event) {
    if (kind == PointerEventKind::Click) {
        click();
        return;
    }
    Selectable::onPointer(kind, event);
}

}  // namespace engine::ui
