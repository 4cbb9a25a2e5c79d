#pragma once
// The mouse wheel for the UI (desktop build): hands each wheel step to the world's UI event
// dispatcher, which scrolls what lies under the pointer on the next frame. Events arrive one of two
// ways, never both: the app's event loop hands each to handleEvent(), or, made with watchQueue, it
// watches SDL's event queue itself (SDL_AddEventWatch) while it lives.
//   does: vertical and horizontal wheels, "flipped" (natural) scrolling set back to plain steps
//   does not: smooth (fractional) scrolling, wheel acceleration
// Kept alive as a world service by installSdlUiInput().
#include <SDL.h>

namespace engine {
class World;
}

namespace engine::ui {

class SdlScrollWheel {
  public:
    explicit SdlScrollWheel(World& world, bool watchQueue = false);
    ~SdlScrollWheel();
    SdlScrollWheel(const SdlScrollWheel&) = delete;
    SdlScrollWheel& operator=(const SdlScrollWheel&) = delete;

    // Returns true when the event was a wheel step.
    bool handleEvent(const SDL_Event& event);

  private:
    World& world_;
    bool watching_ = false;
};

// Installs the SDL text entry as the world's TextInput and the wheel for its UI, both watching the
// SDL event queue on their own (for an app loop that does not feed them).
void installSdlUiInput(World& world);

}  // namespace engine::ui
