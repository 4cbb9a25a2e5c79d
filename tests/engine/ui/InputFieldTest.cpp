/*
 * Drives an InputField with simulated taps, typed text and editing keys, and checks its text,
 * focus, callbacks, scrolling and drawing. The fixture builds a box that holds the field, its
 * label and its placeholder, and lets the three callbacks append to vectors, so a test can compare
 * the whole sequence of reports. Input is queued on the simulated text device and a frame is run
 * before the result is checked. The field has to be focused first, by a tap or by
 * activateInputField, or typed text is ignored.
 */
#include "engine/ui/InputField.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Label.h"

namespace engine::ui::testing {
namespace {

class InputFieldTest : public UiFixture {
  protected:
    // The label and placeholder are made before the field is given them, and the closing frame
    // lets the new elements settle before the first tap. The caret is opaque white and the
    // selection has alpha 0.3 so that the drawing test can tell their quads apart by colour. The
    // other picture sits 300 units above the centre, well clear of the 60-unit-high box, as a
    // place to press outside the field.
    void SetUp() override {
        Canvas* c = canvas();
        Picture* box = picture("GiftCode", &c->object(), {300, 60});
        field = box->object().addComponent<InputField>();
        label = element("Text", &box->object(), {280, 50})->addComponent<Label>();
        placeholderObject = element("Placeholder", &box->object(), {280, 50});
        placeholderObject->addComponent<Label>()->text = "Enter code";
        field->setTextComponent(label);
        field->setPlaceholder(placeholderObject);
        field->characterLimit = 8;
        field->caretColor = {1, 1, 1, 1};
        field->selectionColor = {1, 1, 1, 0.3f};
        field->onValueChanged.add([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.add([this](const std::string& t) { ended.push_back(t); });
        field->onSubmit.add([this](const std::string& t) { submitted.push_back(t); });
        other = picture("Other", &c->object(), {100, 100}, {0, 300});
        sw.frame();
    }
    // The world outlives this fixture's members; its teardown disables the field, which ends the
    // editing and would report into them.
    void TearDown() override {
        field->onEndEdit.clear();
        field->onValueChanged.clear();
        field->onSubmit.clear();
    }
    // Text is queued first and the frame run after it, so the field has handled the whole string
    // when this returns.
    void type(const std::string& s) {
        text->type(s);
        sw.frame();
    }
    void key(EditKey k, bool shift = false) {
        text->press(k, shift);
        sw.frame();
    }

    InputField* field = nullptr;
    Label* label = nullptr;
    Object* placeholderObject = nullptr;
    Picture* other = nullptr;
    std::vector<std::string> changes, ended, submitted;
};

TEST_F(InputFieldTest, APressFocusesItAndStartsTextEntry) {
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(placeholderObject->activeSelf());
    tap(centre());
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(text->active());
    EXPECT_FALSE(text->lastRequest().hideInputLine);  // the keyboard keeps its own input line
    // x and z are the left and right edges, so this asks for a rectangle with a real width.
    EXPECT_GT(text->lastRequest().screenRect.z, text->lastRequest().screenRect.x);
    EXPECT_EQ(dispatcher->selected(), field);

    // A press elsewhere ends the editing.
    tap(centre({0, 300}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(text->active());
    // The end is reported once even though nothing was typed, with the empty text.
    EXPECT_EQ(ended, std::vector<std::string>{""});
}

TEST_F(InputFieldTest, TypingEditsTheTextWithinTheLimit) {
    field->activateInputField();
    type("AB");
    type("C\nD");  // line breaks are dropped
    EXPECT_EQ(field->text(), "ABCD");
    EXPECT_EQ(label->text, "ABCD");
    EXPECT_FALSE(placeholderObject->activeSelf());
    type("EFGHIJK");  // only four more fit
    EXPECT_EQ(field->text(), "ABCDEFGH");
    key(EditKey::Backspace);
    EXPECT_EQ(field->text(), "ABCDEFG");
    key(EditKey::Home);
    key(EditKey::Delete);
    EXPECT_EQ(field->text(), "BCDEFG");
    // Home and Delete left the caret at 0 in "BCDEFG". Right moves it to 1, and two shifted steps
    // stretch the selection from 1 to 3. Typing then replaces those two characters and leaves the
    // caret behind the new one, at 2.
    key(EditKey::Right);
    key(EditKey::Right, true);
    key(EditKey::Right, true);  // "CD" selected
    type("x");
    EXPECT_EQ(field->text(), "BxEFG");
    EXPECT_EQ(field->caretPosition(), 2u);
    key(EditKey::SelectAll);
    key(EditKey::Backspace);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholderObject->activeSelf());
    // One report per edit that changed the text: "C\nD" arrives as a single change, and the caret
    // and selection keys add nothing.
    EXPECT_EQ(changes,
              (std::vector<std::string>{"AB", "ABCD", "ABCDEFGH", "ABCDEFG", "BCDEFG", "BxEFG", ""}));
}

TEST_F(InputFieldTest, MarkupAndMultiByteTextAreKeptAsTyped) {
    field->activateInputField();
    // Five code points in eight UTF-8 bytes.
    type("<b>é€");
    EXPECT_EQ(field->text(), "<b>é€");
    // The fixture does not touch richText, so it is the field that turned markup off; otherwise a
    // typed tag would vanish from view.
    EXPECT_FALSE(label->richText);
    field->setText("123456789ABC");  // cut to the limit in code points
    EXPECT_EQ(field->text(), "12345678");
}

TEST_F(InputFieldTest, EnterSubmitsAndEndsTheEditing) {
    field->activateInputField();
    type("GIFT");
    key(EditKey::Enter);
    EXPECT_EQ(submitted, std::vector<std::string>{"GIFT"});
    EXPECT_EQ(ended, std::vector<std::string>{"GIFT"});
    EXPECT_FALSE(field->isFocused());
    // The text device still receives the string, but the field has given up its focus with the
    // Enter.
    type("MORE");  // not focused: ignored
    EXPECT_EQ(field->text(), "GIFT");
}

TEST_F(InputFieldTest, ANonInteractableFieldTakesNoFocus) {
    field->interactable = false;
    tap(centre());
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(text->active());
}

TEST_F(InputFieldTest, LongTextScrollsToKeepTheCaretInView) {
    // A limit of 0 means no limit, which lets all 80 characters in below.
    field->characterLimit = 0;
    field->activateInputField();
    // Taken once, because scrolling shifts the text through horizontalScroll and leaves the
    // label's rectangle where it is.
    const RectFrame frame = UiRect::frameOf(label->object());
    auto caretInside = [&] {
        const float x = label->caretPosition(field->caretPosition()).x;
        return x >= frame.min.x - 1e-3f && x <= frame.max().x;
    };
    type(std::string(80, 'W'));
    // With text more than twice as wide as the label, the start and the end can't both be in view,
    // so the caret checks can't pass without scrolling.
    ASSERT_GT(label->preferredWidth(), frame.size.x * 2);
    EXPECT_GT(label->horizontalScroll, 0.0f);
    EXPECT_TRUE(caretInside());
    key(EditKey::Home);
    EXPECT_EQ(label->horizontalScroll, 0.0f);
    EXPECT_TRUE(caretInside());
    // Forty presses are queued for a single frame, so the caret jumps from the start to the middle
    // of the text in one update.
    for (int i = 0; i < 40; ++i)
        text->press(EditKey::Right);
    sw.frame();
    EXPECT_TRUE(caretInside());
    field->deactivateInputField();
    EXPECT_EQ(label->horizontalScroll, 0.0f);  // shown from its start
    // Short text never scrolls.
    field->activateInputField();
    // Selecting everything makes the two new characters replace the 80 old ones.
    key(EditKey::SelectAll);
    type("WW");
    EXPECT_EQ(label->horizontalScroll, 0.0f);
}

TEST_F(InputFieldTest, DrawsTheSelectionAndABlinkingCaret) {
    field->setText("CODE");
    tap(centre());  // focus selects everything
    const auto selected = quads();
    ASSERT_GE(selected.size(), 2u);
    EXPECT_EQ(selected[1].color, glm::vec4(1, 1, 1, 0.3f));  // after the box, before the text
    key(EditKey::End);                                       // caret at the end, blink restarted
    auto caretQuads = [&] {
        int n = 0;
        // Glyph quads carry a texture, so white text is left out of the count.
        for (const OverlayQuad& q : quads())
            n += q.color == glm::vec4(1, 1, 1, 1) && !q.texture ? 1 : 0;
        return n;
    };
    EXPECT_EQ(caretQuads(), 2);  // the white box and the caret
    // The period is about 1.176 s and its half 0.588 s, so 0.6 s lands just inside the dark half.
    sw.seconds(0.6);             // a blink lasts 1 / 0.85 s, the caret off for its second half
    EXPECT_EQ(caretQuads(), 1);
}

}  // namespace
}  // namespace engine::ui::testing
