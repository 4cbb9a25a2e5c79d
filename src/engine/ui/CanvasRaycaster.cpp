/*
 * Forwards a raycast to the world's UI system, but returns no hits when that system or its
 * dispatcher is missing.
 */
#include "engine/ui/CanvasRaycaster.h"

#include "engine/ui/UiSystem.h"

namespace engine::ui {

bool CanvasRaycaster::present() const {
    const UiSystem* s = UiSystem::find(world_);
    return s && s->dispatcher();
}

std::vector<Object*> CanvasRaycaster::raycastAll(glm::vec2 screenPoint) {
    if (!present())
        return {};
    return UiSystem::ensure(world_).raycastAll(screenPoint);
}

}  // namespace engine::ui
