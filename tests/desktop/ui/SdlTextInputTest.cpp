/*
 * Feeds hand-made SDL events to the text input and checks what poll returns. Events count only
 * between start and stop; accepted ones wait in order until a poll takes them all. They arrive
 * either through handleEvent or, when the constructor is given true, from SDL's own queue.
 */
#include "engine/ui/sdl/SdlTextInput.h"

#include <gtest/gtest.h>

#include <cstring>

namespace engine::ui {
namespace {

SDL_Event textEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text stays terminated;
    // longer text is cut.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event keyEvent(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

class SdlTextInputTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlTextInputTest, TakesTextAndEditingKeysOnlyWhileStarted) {
    SdlTextInput input;
    EXPECT_FALSE(input.handleEvent(textEvent("a")));
    input.start({});
    EXPECT_TRUE(input.active());
    // One character but two bytes in UTF-8; it must come back whole as a single event.
    EXPECT_TRUE(input.handleEvent(textEvent("é")));
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        EditKey expected;
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, KMOD_NONE, EditKey::Backspace}, {SDLK_DELETE, KMOD_NONE, EditKey::Delete},
        {SDLK_LEFT, KMOD_LSHIFT, EditKey::Left},         {SDLK_RIGHT, KMOD_NONE, EditKey::Right},
        {SDLK_HOME, KMOD_NONE, EditKey::Home},           {SDLK_END, KMOD_NONE, EditKey::End},
        {SDLK_RETURN, KMOD_NONE, EditKey::Enter},        {SDLK_KP_ENTER, KMOD_NONE, EditKey::Enter},
        {SDLK_ESCAPE, KMOD_NONE, EditKey::Escape},       {SDLK_a, KMOD_LCTRL, EditKey::SelectAll},
    };
    for (const Case& k : cases)
        EXPECT_TRUE(input.handleEvent(keyEvent(k.key, k.mod))) << k.key;
    // Only with Ctrl held is this key an editing command, as in the last case above.
    EXPECT_FALSE(input.handleEvent(keyEvent(SDLK_a)));  // plain letters arrive as text
    const auto events = input.poll();
    // Ten keys plus the one text event make 11; the letter sent before start and the plain key
    // just above left nothing behind.
    ASSERT_EQ(events.size(), std::size(cases) + 1);
    EXPECT_EQ(events[0].text, "é");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(events[i + 1].key, cases[i].expected) << i;
    // Index 0 is the text, so index 3 is the third case, Left, the one sent with Shift held.
    EXPECT_TRUE(events[3].shift);
    // The first poll emptied the list.
    EXPECT_TRUE(input.poll().empty());
    input.stop();
    EXPECT_FALSE(input.handleEvent(keyEvent(SDLK_BACKSPACE)));
}

TEST_F(SdlTextInputTest, WatchesTheEventQueueOnlyWhenAsked) {
    SdlTextInput fed;  // fed by the app's loop: the queue alone delivers nothing to it
    fed.start({});
    SdlTextInput input(true);
    input.start({});
    SDL_Event e = textEvent("q");
    // SDL copies the event into its queue, so the same variable can be refilled for the next push.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e = keyEvent(SDLK_BACKSPACE);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    const auto events = input.poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, "q");
    EXPECT_EQ(events[1].key, EditKey::Backspace);
    // Both inputs were started while the events were pushed, so only the constructor argument
    // explains the difference.
    EXPECT_TRUE(fed.poll().empty());
    input.stop();
    fed.stop();
}

}  // namespace
}  // namespace engine::ui
