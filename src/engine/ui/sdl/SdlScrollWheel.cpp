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

SdlScrollWheel::SdlScrollWheel(World& world) : world_(world) {
    SDL_AddEventWatch(&watch, this);
}
SdlScrollWheel::~SdlScrollWheel() {
    SDL_DelEventWatch(&watch, this);
}

void SdlScrollWheel::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_MOUSEWHEEL)
        return;
    const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    if (UiSystem* ui = UiSystem::find(world_))
        if (EventDispatcher* d = ui->dispatcher())
            d->injectScroll(
                {sign * static_cast<float>(event.wheel.x), sign * static_cast<float>(event.wheel.y)});
}

void installSdlUiInput(World& world) {
    world.services().set<TextInput>(std::make_unique<SdlTextInput>());
    world.services().set<SdlScrollWheel>(std::make_unique<SdlScrollWheel>(world));
}

}  // namespace engine::ui
