/*
 * Takes the pending messages once at start, builds an overlay with one panel and one label, and
 * hands the list to a routine that swaps the label's text until the list is used up and then
 * destroys the overlay. With no messages nothing is built. Label and overlay are held through
 * refs, which the routine tests before it uses them.
 */
#include "game/scenes/PlayerNoticeController.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "game/views/RoundedPicture.h"

namespace Quillory {

void PlayerNoticeController::start() {
    std::vector<std::string> messages = world().services().get<engine::PlayerNotices>().take();
    if (messages.empty())
        return;
    engine::ui::Canvas* canvas =
        engine::ui::Canvas::createOverlay(world(), "PlayerNotice", 60, {540.0f, 960.0f});
    engine::Object* box = world().createObject("Panel", &canvas->object());
    auto* rect = box->addComponent<engine::ui::UiRect>();
    // Between the title and the play button, over nothing the player needs in the first seconds.
    rect->sizeDelta = {480.0f, 150.0f};
    rect->anchoredPosition = {0.0f, 45.0f};
    auto* face = box->addComponent<RoundedPicture>();
    face->color = {0.17f, 0.12f, 0.42f, 0.94f};
    face->radius = 32.0f;
    engine::Object* textObj = world().createObject("MessageText", box);
    auto* textRect = textObj->addComponent<engine::ui::UiRect>();
    textRect->stretchToParent();
    // Relative to the stretched panel: 480 by 150 less 40 by 30 leaves 440 by 120 for the text.
    textRect->sizeDelta = {-40.0f, -30.0f};
    auto* label = textObj->addComponent<engine::ui::Label>();
    label->fontSize = 26.0f;
    label->bold = true;
    label->alignment = engine::ui::TextAlignment::MiddleCenter;
    label->color = glm::vec4(1.0f);
    messageText = label;
    // The canvas object is kept rather than the box, so that destroying it removes the whole
    // overlay.
    panel = &canvas->object();
    startRoutine(CRShow(std::move(messages)));
}

// The list is taken by value because it has to live in the routine across the waits; two messages
// keep the panel up for about eight seconds.
engine::Routine PlayerNoticeController::CRShow(std::vector<std::string> messages) {
    for (const std::string& message : messages) {
        if (engine::ui::Label* label = messageText.get())
            label->text = message;
        co_await engine::WaitForSeconds{ShowTime};
    }
    if (engine::Object* p = panel.get())
        world().destroy(p);
    // From here on MessageText() reports that no message is on screen.
    messageText = nullptr;
}

}  // namespace Quillory
