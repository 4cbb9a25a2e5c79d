/*
 * Edits a single line of text while focused. chars_ holds the text as code points and text_
 * mirrors it in UTF-8; caret_ and anchor_ index chars_, with the selection between them. Each
 * update polls the platform's text input, applies the events, copies the result to the label and
 * scrolls it to keep the caret visible, and emit then draws the caret or the selection. Focus and
 * the dispatcher's selection follow each other, so gaining or losing either one changes the other.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/Properties.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

std::size_t InputField::length() const {
    return chars_.size();
}

void InputField::setTextComponent(Label* label) {
    label_ = label;
}

// An assigned label wins, then the path. A path that finds nothing yields null without trying the
// field's own label or its direct children; the child search passes over the placeholder so that
// its label is not edited.
Label* InputField::textComponent() const {
    if (Label* l = label_.get())
        return l;
    if (!labelPath_.empty()) {
        Object* o = object().find(labelPath_);
        return o ? o->getComponent<Label>() : nullptr;
    }
    if (Label* l = object().getComponent<Label>())
        return l;
    const Object* ph = placeholder();
    for (Object* c : object().children())
        if (c != ph)
            if (Label* l = c->getComponent<Label>())
                return l;
    return nullptr;
}

Object* InputField::placeholder() const {
    if (Object* o = placeholder_.get())
        return o;
    return placeholderPath_.empty() ? nullptr : object().find(placeholderPath_);
}

void InputField::setTextWithoutNotify(std::string text) {
    std::u32string chars = utf8::decode(text);
    // Line breaks go before the limit is applied, so they do not use up its count. The limit
    // counts code points, not bytes, and 0 or less means none.
    std::erase_if(chars, [](char32_t c) { return c == U'\n' || c == U'\r'; });
    if (characterLimit > 0 && chars.size() > static_cast<std::size_t>(characterLimit))
        chars.resize(static_cast<std::size_t>(characterLimit));
    chars_ = std::move(chars);
    text_ = utf8::encode(chars_);
    // The new text may be shorter, and both indices must stay within it.
    caret_ = std::min(caret_, length());
    anchor_ = std::min(anchor_, length());
    refreshDisplay();
}

void InputField::setText(std::string text) {
    const std::string old = text_;
    setTextWithoutNotify(std::move(text));
    // Compares the stored result, not the argument: with a limit of 3, setting "abcd" over "abc"
    // notifies nobody.
    if (text_ != old)
        onValueChanged.invoke(text_);
}

void InputField::refreshDisplay() {
    if (Label* l = textComponent()) {
        l->richText = false;
        l->wrap = false;  // one line
        l->text = text_;
    }
    if (Object* ph = placeholder())
        ph->setActive(text_.empty());
}

void InputField::keepCaretInView() {
    Label* l = textComponent();
    if (!l)
        return;
    // Without focus the text goes back to showing its start.
    if (!focused_) {
        l->horizontalScroll = 0.0f;
        return;
    }
    const RectFrame frame = UiRect::frameOf(l->object());
    const float width = l->layoutFor(0.0f).width;
    float scroll = l->horizontalScroll;
    // caretPosition already includes the current scroll, so adding it back gives the distance from
    // the start of the text.
    const float caret = l->caretPosition(caret_).x + scroll - frame.min.x;  // from the text's start
    const float room = frame.size.x - caretWidth;
    // In a frame 200 wide with a caret of 2, room is 198, so a caret at 250 scrolls the text by
    // 52. If deletions then shrink the text to 230, the clamp below allows at most 32.
    if (caret - scroll > room)
        scroll = caret - room;
    if (caret < scroll)
        scroll = caret;
    scroll = std::min(scroll, std::max(0.0f, width - room));  // no gap after the end
    l->horizontalScroll = std::max(0.0f, scroll);
}

void InputField::activateInputField() {
    if (focused_ || !isActiveAndEnabled() || !isInteractable())
        return;
    // Set before the dispatcher is told: its setSelected calls onSelect, which comes back here and
    // must stop at the guard above.
    focused_ = true;
    // Selects the whole text, so the first typed character replaces it.
    anchor_ = 0;
    caret_ = length();
    blinkTime_ = 0.0f;
    TextInputRequest request;
    request.text = text_;
    request.hideInputLine = hideMobileInput;
    request.screenRect = UiRect::frameOf(object()).screenBounds();
    world().services().get<TextInput>().start(request);
    if (UiSystem* s = UiSystem::find(world()))
        if (EventDispatcher* d = s->dispatcher(); d && d->selected() != this)
            d->setSelected(this);
}

void InputField::deactivateInputField() {
    if (!focused_)
        return;
    // Cleared first so that the onDeselect caused by setSelected(nullptr) returns at once and
    // onEndEdit fires a single time. It also makes keepCaretInView reset the scroll.
    focused_ = false;
    anchor_ = caret_;
    world().services().get<TextInput>().stop();
    keepCaretInView();
    if (UiSystem* s = UiSystem::find(world()))
        if (EventDispatcher* d = s->dispatcher(); d && d->selected() == this)
            d->setSelected(nullptr);
    onEndEdit.invoke(text_);
}

void InputField::onSelect() {
    activateInputField();
}
void InputField::onDeselect() {
    deactivateInputField();
}

// With no selection both ends are equal and nothing is erased.
void InputField::eraseSelection() {
    const std::size_t a = std::min(caret_, anchor_);
    const std::size_t b = std::max(caret_, anchor_);
    chars_.erase(a, b - a);
    caret_ = anchor_ = a;
}

void InputField::insert(std::u32string typed) {
    std::erase_if(typed, [](char32_t c) { return c == U'\n' || c == U'\r'; });
    // The selection goes before room is measured, so a full field can still have part of its text
    // replaced. With a limit of 5 and two of five characters selected, typing three inserts the
    // first two.
    eraseSelection();
    if (characterLimit > 0) {
        const std::size_t room = length() >= static_cast<std::size_t>(characterLimit)
                                     ? 0
                                     : static_cast<std::size_t>(characterLimit) - length();
        if (typed.size() > room)
            typed.resize(room);
    }
    chars_.insert(caret_, typed);
    caret_ += typed.size();
    anchor_ = caret_;
}

void InputField::apply(const TextInputEvent& e) {
    const std::string before = text_;
    const bool selection = caret_ != anchor_;
    switch (e.key) {
        case EditKey::None:
            insert(utf8::decode(e.text));
            break;
        case EditKey::Backspace:
            if (selection)
                eraseSelection();
            else if (caret_ > 0)
                chars_.erase(--caret_, 1), anchor_ = caret_;
            break;
        case EditKey::Delete:
            if (selection)
                eraseSelection();
            else if (caret_ < length())
                chars_.erase(caret_, 1);
            break;
        case EditKey::Left:
        case EditKey::Right: {
            const bool left = e.key == EditKey::Left;
            // Without shift, an arrow collapses the selection to its edge instead of moving: with
            // anchor 1 and caret 4, Left gives 1 and Right gives 4.
            if (!e.shift && selection) {
                caret_ = left ? std::min(caret_, anchor_) : std::max(caret_, anchor_);
            } else if (left && caret_ > 0) {
                --caret_;
            } else if (!left && caret_ < length()) {
                ++caret_;
            }
            // Shift leaves the anchor in place, which extends the selection.
            if (!e.shift)
                anchor_ = caret_;
            break;
        }
        case EditKey::Home:
        case EditKey::End:
            caret_ = e.key == EditKey::Home ? 0 : length();
            if (!e.shift)
                anchor_ = caret_;
            break;
        case EditKey::SelectAll:
            anchor_ = 0;
            caret_ = length();
            break;
        // Submit is reported while the field is still focused, before onEndEdit. Enter and Escape
        // change no characters, so they skip the re-encoding below.
        case EditKey::Enter:
            onSubmit.invoke(text_);
            deactivateInputField();
            return;
        case EditKey::Escape:
            deactivateInputField();
            return;
    }
    text_ = utf8::encode(chars_);
    // Restarts the blink so the caret shows right after a key.
    blinkTime_ = 0.0f;
    refreshDisplay();
    if (text_ != before)
        onValueChanged.invoke(text_);
}

void InputField::update(float dt) {
    Selectable::update(dt);
    if (!focused_)
        return;
    // A field made non-interactable during editing ends the edit as a normal loss of focus would.
    if (!isInteractable()) {
        deactivateInputField();
        return;
    }
    blinkTime_ += dt;
    for (const TextInputEvent& e : world().services().get<TextInput>().poll()) {
        // Enter, Escape or a callback can end the edit midway; the rest of the polled events are
        // then dropped.
        if (!focused_)
            break;
        apply(e);
    }
    keepCaretInView();
}

void InputField::onEnable() {
    Selectable::onEnable();
    refreshDisplay();
}

void InputField::onDisable() {
    // Runs first, so that disabling a focused field still stops text input and reports onEndEdit.
    deactivateInputField();
    Selectable::onDisable();
}

void InputField::emit(const DrawContext& context) {
    if (!focused_)
        return;
    Label* label = textComponent();
    if (!label || !label->isActiveAndEnabled())
        return;
    // caretPosition is in the label's space, so the copy takes the label's frame but keeps the
    // field's opacity and clip.
    DrawContext c = context;
    c.frame = UiRect::frameOf(label->object());
    const float height = label->font().lineAdvance() * label->fontSize;
    if (caret_ != anchor_) {
        // The positions mark the top of the line, and the quad hangs one line height down from
        // there. A selection replaces the caret.
        const glm::vec2 a = label->caretPosition(std::min(caret_, anchor_));
        const glm::vec2 b = label->caretPosition(std::max(caret_, anchor_));
        c.quad({a.x, a.y - height}, {b.x, a.y}, selectionColor);
        return;
    }
    // At a rate of 2 the period is 0.5 seconds, with the caret shown for the first 0.25. A rate of
    // 0 or less keeps it steadily on.
    if (caretBlinkRate > 0.0f) {
        const float period = 1.0f / caretBlinkRate;
        if (std::fmod(blinkTime_, period) >= period * 0.5f)
            return;
    }
    const glm::vec2 p = label->caretPosition(caret_);
    c.quad({p.x, p.y - height}, {p.x + caretWidth, p.y}, caretColor);
}

bool InputField::loadProperties(const Json& p, std::string& error) {
    std::string text;
    if (!loadSelectableProperties(p, error) || !props::readInt(p, "characterLimit", characterLimit, error) ||
        !props::readColor(p, "caretColor", caretColor, error) ||
        !props::readColor(p, "selectionColor", selectionColor, error) ||
        !props::readFloat(p, "caretBlinkRate", caretBlinkRate, error) ||
        !props::readFloat(p, "caretWidth", caretWidth, error) ||
        !props::readBool(p, "hideMobileInput", hideMobileInput, error) ||
        !props::readString(p, "textComponent", labelPath_, error) ||
        !props::readString(p, "placeholder", placeholderPath_, error) ||
        !props::readString(p, "text", text, error))
        return false;
    // The limit has been read by now, so it applies wherever it stands in the JSON. No change is
    // notified, and the label gets the text from onEnable.
    chars_ = utf8::decode(text);
    if (characterLimit > 0 && chars_.size() > static_cast<std::size_t>(characterLimit))
        chars_.resize(static_cast<std::size_t>(characterLimit));
    text_ = utf8::encode(chars_);
    return true;
}

}  // namespace engine::ui
