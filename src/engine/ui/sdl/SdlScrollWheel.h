#pragma once
// The mouse wheel for the UI (desktop build): watches SDL's event queue and hands each wheel step to
// the world's UI event dispatcher, which scrolls what lies under the pointer on the next frame.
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
    explicit SdlScrollWheel(World& world);
    ~SdlScrollWheel();
    SdlScrollWheel(const SdlScrollWheel&) = delete;
    SdlScrollWheel& operator=(const SdlScrollWheel&) = delete;

    void handleEvent(const SDL_Event& event);

  private:
    World& world_;
};

// Installs the SDL text entry as the world's TextInput and the wheel for its UI. The app calls it
// once after opening its window.
void installSdlUiInput(World& world);

}  // namespace engine::ui
