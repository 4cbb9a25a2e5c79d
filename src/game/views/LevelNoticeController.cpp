/*
 * Puts a message over the scene and starts a timed return to the level map. The overlay is built
 * by the first Show(), and the label reference doubles as the sign that it exists, so later calls
 * only replace the text.
 */
#include "game/views/LevelNoticeController.h"

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RoundedPicture.h"
#include "engine/ui/UiRect.h"
#include "game/views/SceneNames.h"

namespace Quillory {

void LevelNoticeController::Show(const std::string& message) {
    if (!messageText) {
        engine::ui::Canvas* canvas =
            engine::ui::Canvas::createOverlay(world(), "LevelNotice", 50, {540.0f, 960.0f});
        engine::Object* panel = world().createObject("Panel", &canvas->object());
        auto* rect = panel->addComponent<engine::ui::UiRect>();
        rect->sizeDelta = {460.0f, 150.0f};
        auto* face = panel->addComponent<engine::ui::RoundedPicture>();
        face->color = {0.17f, 0.12f, 0.42f, 0.92f};
        face->radius = 32.0f;
        engine::Object* textObj = world().createObject("MessageText", panel);
        textObj->addComponent<engine::ui::UiRect>()->stretchToParent();
        auto* label = textObj->addComponent<engine::ui::Label>();
        label->fontSize = 30.0f;
        label->bold = true;
        label->alignment = engine::ui::TextAlignment::MiddleCenter;
        label->color = glm::vec4(1.0f);
        messageText = label;
    }
    messageText->text = message;
    // Each Show() starts a countdown of its own; a later message does not extend one already
    // running.
    startRoutine(CRReturnToMap());
}

engine::Routine LevelNoticeController::CRReturnToMap() {
    co_await engine::WaitForSeconds{ShowTime};
    // The target is written before the loading scene is requested, so it is in place by the time
    // that scene runs.
    SceneNames::loadingTarget = SceneNames::Level;
    world().scenes().loadScene(SceneNames::Loading);
}

}  // namespace Quillory
