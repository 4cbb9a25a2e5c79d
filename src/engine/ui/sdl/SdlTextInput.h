#pragma once
// SDL text entry for input fields (desktop build).
//   does: SDL text input on and off with the focused field, the text-input rectangle for IME
//         placement, typed text (SDL_TEXTINPUT), Backspace, Delete, Left, Right, Home, End,
//         Enter (also keypad), Escape and Ctrl+A, Shift for selecting
//   does not: IME composition display (SDL_TEXTEDITING), the clipboard, mouse selection in the text
// It watches SDL's event queue itself (SDL_AddEventWatch) while it lives, so the app's event loop
// needs no change; handleEvent() is the same entry for callers that feed events by hand.
#include <SDL.h>

#include "engine/ui/TextInput.h"

namespace engine::ui {

class SdlTextInput final : public TextInput {
  public:
    SdlTextInput();
    ~SdlTextInput() override;
    SdlTextInput(const SdlTextInput&) = delete;
    SdlTextInput& operator=(const SdlTextInput&) = delete;

    void start(const TextInputRequest& request) override;
    void stop() override;
    bool active() const override { return active_; }
    std::vector<TextInputEvent> poll() override;

    // Returns true when the event was text entry taken by the focused field.
    bool handleEvent(const SDL_Event& event);

  private:
    bool active_ = false;
    std::vector<TextInputEvent> queue_;
};

}  // namespace engine::ui
