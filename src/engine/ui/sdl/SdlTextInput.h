#pragma once
// SDL text entry for input fields (desktop build).
//   does: SDL text input on and off with the focused field, the text-input rectangle for IME
//         placement, typed text (SDL_TEXTINPUT), Backspace, Delete, Left, Right, Home, End,
//         Enter (also keypad), Escape and Ctrl+A, Shift for selecting
//   does not: IME composition display (SDL_TEXTEDITING), the clipboard, mouse selection in the text
// Events arrive one of two ways, never both: the app's event loop hands each to handleEvent(), or,
// made with watchQueue, it watches SDL's event queue itself (SDL_AddEventWatch) while it lives.
#include <SDL.h>

#include "engine/ui/TextInput.h"

namespace engine::ui {

class SdlTextInput final : public TextInput {
  public:
    explicit SdlTextInput(bool watchQueue = false);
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
    bool watching_ = false;
    bool active_ = false;
    std::vector<TextInputEvent> queue_;
};

}  // namespace engine::ui
