/*
 * Collects SDL text and key events into a queue while a field is being edited. start() opens the
 * session and empties the queue, handleEvent() appends to it, and poll() hands over what has
 * gathered; outside a session handleEvent() takes nothing. Text and editing keys share the one
 * queue, so their order is kept.
 */
#include "engine/ui/sdl/SdlTextInput.h"

#include <utility>

namespace engine::ui {

namespace {
int watch(void* self, SDL_Event* event) {
    static_cast<SdlTextInput*>(self)->handleEvent(*event);
    return 0;
}
}  // namespace

SdlTextInput::SdlTextInput(bool watchQueue) : watching_(watchQueue) {
    if (watching_)
        SDL_AddEventWatch(&watch, this);
}

SdlTextInput::~SdlTextInput() {
    if (watching_)
        SDL_DelEventWatch(&watch, this);
}

void SdlTextInput::start(const TextInputRequest& request) {
    active_ = true;
    queue_.clear();
    int w = 0, h = 0;
    if (SDL_Window* window = SDL_GetKeyboardFocus())
        SDL_GetWindowSize(window, &w, &h);
    // screenRect holds left, bottom, right and top with y upwards, while SDL wants a top left
    // corner with y downwards: in a window 600 high, (10, 20, 110, 50) becomes x 10, y 550, 100 by
    // 30.
    SDL_Rect rect{static_cast<int>(request.screenRect.x), h - static_cast<int>(request.screenRect.w),
                  static_cast<int>(request.screenRect.z - request.screenRect.x),
                  static_cast<int>(request.screenRect.w - request.screenRect.y)};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

void SdlTextInput::stop() {
    active_ = false;
    SDL_StopTextInput();
}

std::vector<TextInputEvent> SdlTextInput::poll() {
    // Leaves an empty queue behind, so an event is returned only once.
    return std::exchange(queue_, {});
}

bool SdlTextInput::handleEvent(const SDL_Event& event) {
    if (!active_)
        return false;
    if (event.type == SDL_TEXTINPUT) {
        queue_.push_back({event.text.text, EditKey::None, false});
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    const SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
    const bool shift = (mod & KMOD_SHIFT) != 0;
    EditKey key = EditKey::None;
    switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            key = EditKey::Backspace;
            break;
        case SDLK_DELETE:
            key = EditKey::Delete;
            break;
        case SDLK_LEFT:
            key = EditKey::Left;
            break;
        case SDLK_RIGHT:
            key = EditKey::Right;
            break;
        case SDLK_HOME:
            key = EditKey::Home;
            break;
        case SDLK_END:
            key = EditKey::End;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = EditKey::Enter;
            break;
        case SDLK_ESCAPE:
            key = EditKey::Escape;
            break;
        case SDLK_a:
            // A plain 'a' leaves key at None and is refused below; its letter comes as
            // SDL_TEXTINPUT.
            if ((mod & KMOD_CTRL) != 0)
                key = EditKey::SelectAll;
            break;
        default:
            break;
    }
    if (key == EditKey::None)
        return false;
    queue_.push_back({"", key, shift});
    return true;
}

}  // namespace engine::ui
