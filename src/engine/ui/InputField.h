#pragma once
// A single-line input field. A press on it gives it focus (the whole text selected); a press
// elsewhere, Enter or Escape takes focus away. While focused it starts the TextInput service (which
// shows the on-screen keyboard on phones) and applies the typed text and editing keys each frame:
// typing replaces the selection, line breaks are dropped, and the text never grows past
// characterLimit characters (0: no limit). Its label shows the text (without markup), the
// placeholder shows while the text is empty, and it draws the selection and a blinking caret.
// Text wider than the label scrolls sideways to keep the caret in view while focused (a ClipRect on
// the field cuts what lies outside); unfocused, it shows from its start.
#include <glm/vec4.hpp>

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Label;

class InputField : public Selectable, public Emitter {
  public:
    int characterLimit = 0;
    glm::vec4 caretColor{0.2f, 0.2f, 0.2f, 1.0f};
    glm::vec4 selectionColor{0.66f, 0.81f, 1.0f, 0.75f};
    float caretBlinkRate = 0.85f;  // blinks per second; 0 keeps it on
    float caretWidth = 2.0f;
    bool hideMobileInput = false;  // the on-screen keyboard's own input line is kept by default

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // cut to the limit; onValueChanged when it changed
    void setTextWithoutNotify(std::string text);

    Label* textComponent() const;
    void setTextComponent(Label* label);
    Object* placeholder() const;
    void setPlaceholder(Object* o) { placeholder_ = o; }

    bool isFocused() const { return focused_; }
    void activateInputField();
    void deactivateInputField();
    std::size_t caretPosition() const { return caret_; }
    std::size_t selectionAnchor() const { return anchor_; }

    void onSelect() override;
    void onDeselect() override;
    void emit(const DrawContext& context) override;
    bool loadProperties(const Json& props, std::string& error) override;

  protected:
    void onEnable() override;
    void onDisable() override;
    void update(float dt) override;

  private:
    void apply(const struct TextInputEvent& e);
    void insert(std::u32string typed);
    void eraseSelection();
    void refreshDisplay();
    void keepCaretInView();
    std::size_t length() const;

    std::string text_;
    std::u32string chars_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    bool focused_ = false;
    float blinkTime_ = 0.0f;
    Ref<Label> label_;
    Ref<Object> placeholder_;
    std::string labelPath_;
    std::string placeholderPath_;
};

}  // namespace engine::ui
