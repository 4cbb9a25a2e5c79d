/*
 * Runs a two-step tutorial panel. Waking collects the child references, hooks up the button and
 * fills unset texts and colours from the configuration. Showing the panel resets it to the first
 * step, places the hand and starts the circle's pulse. The click handler then uses one flag to
 * tell the first tap, which moves to the second step, from the tap that closes the tutorial.
 */
#include "game/views/TutorialPanelController.h"

#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {

// Gives nothing for a missing key or a value that is not a string, so the caller's value_or keeps
// the text it already had.
std::optional<std::string> ReadText(const nlohmann::ordered_json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<PuzzleColor> ReadColor(const nlohmann::ordered_json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? std::nullopt : ParsePuzzleColor(*it);
}

}  // namespace

void TutorialPanelController::awake() {
    if (engine::Object* hand = object().find("Hand"))
        handTrans = hand->getComponent<engine::ui::UiRect>();
    if (engine::Object* circle = object().find("Hand/Circle")) {
        circleTrans = circle->getComponent<engine::ui::UiRect>();
        circleImage = circle->getComponent<engine::ui::Graphic>();
        // Captured before a pulse runs, because the pulse changes the circle's alpha and needs the
        // original to return to.
        if (circleImage)
            circleColour = circleImage->color;
    }
    if (engine::Object* text = object().find("InstructionText"))
        instructionText = text->getComponent<engine::ui::Label>();
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClick(); }, this);
    // Just the fields still unset are read, so a text or colour assigned before the panel wakes
    // takes precedence over the configuration.
    if (auto config = world().resources().json("Config/Tutorial"); config && config->is_object()) {
        if (firstInstruction.empty())
            firstInstruction = ReadText(*config, "firstInstruction").value_or(firstInstruction);
        if (secondInstruction.empty())
            secondInstruction = ReadText(*config, "secondInstruction").value_or(secondInstruction);
        if (!firstPiece)
            firstPiece = ReadColor(*config, "firstPiece");
        if (!secondPiece)
            secondPiece = ReadColor(*config, "secondPiece");
    }
}

glm::vec2 TutorialPanelController::PointAt(std::optional<PuzzleColor> color) const {
    const GridManager* grid = GridManager::Instance();
    const engine::Camera* camera = engine::Camera::main(world());
    const auto* panel = object().getComponent<engine::ui::UiRect>();
    if (!color || !grid || !camera || !panel)
        return {0.0f, 0.0f};
    for (const PieceController* piece : grid->activePieces) {
        if (!piece || !piece->object().activeInHierarchy() || piece->BlockData().color != *color)
            continue;
        const glm::vec3 screen = camera->worldToScreenPoint(piece->object().position());
        // A match behind the camera ends the search with the centre position; later pieces of the
        // same colour are not tried.
        if (screen.z <= 0.0f)
            break;
        const engine::ui::RectFrame frame = panel->frame();
        if (!frame.invertible())
            break;
        // From the panel's pivot to its centre, where the hand is anchored.
        const glm::vec2 centre = frame.min + frame.size * 0.5f;
        // With the pivot in the lower left corner, a 200 by 100 panel has its centre at (100, 50),
        // so a local point of (130, 50) becomes (30, 0).
        return frame.localPoint({screen.x, screen.y}) - centre;
    }
    return {0.0f, 0.0f};
}

void TutorialPanelController::OnShow() {
    isShownFirst = false;
    if (handTrans)
        handTrans->anchoredPosition = PointAt(firstPiece);
    if (instructionText)
        instructionText->text = firstInstruction;
    startRoutine(CRPulse());
}

engine::Routine TutorialPanelController::CRPulse() {
    engine::ui::Graphic* circle = circleImage.get();
    engine::ui::UiRect* rect = circleTrans.get();
    if (!circle || !rect)
        co_return;
    const glm::vec4 colour = circleColour;  // as authored, whatever an ended pulse left
    while (object().activeInHierarchy()) {
        for (float t = 0.0f; t < 0.5f;) {
            t += static_cast<float>(world().time().deltaTime);
            // Each pulse lasts half a second. At t = 0.25, f is 0.5: the circle has half its
            // authored alpha and three times its size. At f = 1 it is transparent and five times
            // as large.
            const float f = std::min(t / 0.5f, 1.0f);
            circle->color = {colour.x, colour.y, colour.z, colour.w * (1.0f - f)};
            const float s = 1.0f + 4.0f * f;
            rect->object().setLocalScale({s, s, 1.0f});
            co_await engine::NextFrame{};
        }
        circle->color = colour;
        rect->object().setLocalScale({1.0f, 1.0f, 1.0f});
    }
}

void TutorialPanelController::OnClick() {
    // The first tap just advances the text and hand and returns, so the closing steps below need a
    // second tap.
    if (!isShownFirst) {
        isShownFirst = true;
        if (handTrans)
            handTrans->anchoredPosition = PointAt(secondPiece);
        if (instructionText)
            instructionText->text = secondInstruction;
        return;
    }
    if (IngameManager* play = IngameManager::Instance())
        play->OnTutorialClosed();
    PlayerDataHandler::UpdateWatchedTutorial();
    object().setActive(false);
}

}  // namespace Quillory
