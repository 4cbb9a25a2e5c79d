#pragma once
// The platform's text entry for input fields: typed text and editing keys while a field has focus,
// and the on-screen keyboard of phones. The focused input field starts it (with its text, whether
// the keyboard's own input line is kept and where the field is on screen) and stops it; each frame
// it takes the events that arrived.
//
// Backends: HeadlessTextInput (the default; tests type through it) and the SDL backend of the
// desktop build (engine/ui/sdl/SdlTextInput.h, fed by the app's event loop).
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::ui {

enum class EditKey { None, Backspace, Delete, Left, Right, Home, End, Enter, Escape, SelectAll };

struct TextInputEvent {
    std::string text;  // typed text (UTF-8), or empty for a key
    EditKey key = EditKey::None;
    bool shift = false;  // extends the selection with Left, Right, Home, End
};

struct TextInputRequest {
    std::string text;
    bool multiLine = false;
    bool hideInputLine = false;  // the on-screen keyboard shows no input line of its own
    glm::vec4 screenRect{0.0f};  // x0, y0, x1, y1 of the field, pixels
};

class TextInput {
  public:
    virtual ~TextInput() = default;
    virtual void start(const TextInputRequest& request) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    // The events since the last call, oldest first.
    virtual std::vector<TextInputEvent> poll() = 0;

    static std::unique_ptr<TextInput> createDefault();
};

// Headless: nothing on screen; tests call type() and press() between frames.
class HeadlessTextInput final : public TextInput {
  public:
    void start(const TextInputRequest& request) override {
        active_ = true;
        request_ = request;
        ++starts_;
    }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    std::vector<TextInputEvent> poll() override { return std::exchange(queue_, {}); }

    void type(std::string text) { queue_.push_back({std::move(text), EditKey::None, false}); }
    void press(EditKey key, bool shift = false) { queue_.push_back({"", key, shift}); }
    // What the last start asked for (the on-screen keyboard's settings).
    const TextInputRequest& lastRequest() const { return request_; }
    int starts() const { return starts_; }

  private:
    bool active_ = false;
    int starts_ = 0;
    TextInputRequest request_;
    std::vector<TextInputEvent> queue_;
};

inline std::unique_ptr<TextInput> TextInput::createDefault() {
    return std::make_unique<HeadlessTextInput>();
}

}  // namespace engine::ui
