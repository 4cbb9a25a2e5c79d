/*
 * Turns SDL wheel events into scroll steps for the world's UI event dispatcher. With watchQueue
 * the constructor registers the object itself as callback data, and the destructor removes that
 * registration before the pointer goes stale.
 */
#include "engine/ui/sdl/SdlScrollWheel.h"

#include <memory>

#include "engine/core/World.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/sdl/SdlTextInput.h"

namespace engine::ui {

namespace {
int watch(void* self, SDL_Event* event) {
    static_cast<SdlScrollWheel*>(self)->handleEvent(*event);
    return 0;
}
}  // namespace

SdlScrollWheel::SdlScrollWheel(World& world, bool watchQueue) : world_(world), watching_(watchQueue) {
    if (watching_)
        SDL_AddEventWatch(&watch, this);
}

SdlScrollWheel::~SdlScrollWheel() {
    if (watching_)
        SDL_DelEventWatch(&watch, this);
}

bool SdlScrollWheel::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_MOUSEWHEEL)
        return false;
    // A flipped wheel reports negated values, so y = -1 becomes 1 here.
    const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    if (UiSystem* ui = UiSystem::find(world_))
        if (EventDispatcher* d = ui->dispatcher())
            d->injectScroll(
                {sign * static_cast<float>(event.wheel.x), sign * static_cast<float>(event.wheel.y)});
    // A wheel step counts as one even when no UI or dispatcher took it.
    return true;
}

void installSdlUiInput(World& world) {
    world.services().set<TextInput>(std::make_unique<SdlTextInput>(true));
    world.services().set<SdlScrollWheel>(std::make_unique<SdlScrollWheel>(world, true));
}

}  // namespace engine::ui
