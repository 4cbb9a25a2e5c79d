#include "game/views/TutorialPanelController.h"

#include <optional>
#include <string>

#include "engine/core/JsonText.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {

// Positions are in pixels from the screen's centre; anything beyond a few screens is damage.
constexpr std::int64_t kMaxOffset = 10000;

glm::ivec2 ReadPos(const nlohmann::ordered_json& j, const char* key, glm::ivec2 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object())
        return fallback;
    auto x = it->find("x");
    auto y = it->find("y");
    if (x == it->end() || y == it->end())
        return fallback;
    const auto px = engine::jsonInteger(*x, -kMaxOffset, kMaxOffset);
    const auto py = engine::jsonInteger(*y, -kMaxOffset, kMaxOffset);
    if (!px || !py)
        return fallback;
    return {static_cast<int>(*px), static_cast<int>(*py)};
}

std::optional<std::string> ReadText(const nlohmann::ordered_json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void TutorialPanelController::awake() {
    if (engine::Object* hand = object().find("Hand"))
        handTrans = hand->getComponent<engine::ui::UiRect>();
    if (engine::Object* circle = object().find("Hand/Circle")) {
        circleTrans = circle->getComponent<engine::ui::UiRect>();
        circleImage = circle->getComponent<engine::ui::Graphic>();
        if (circleImage)
            circleColour = circleImage->color;
    }
    if (engine::Object* text = object().find("InstructionText"))
        instructionText = text->getComponent<engine::ui::Label>();
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClick(); }, this);
    if (auto config = world().resources().json("Config/Tutorial"); config && config->is_object()) {
        if (firstInstruction.empty())
            firstInstruction = ReadText(*config, "firstInstruction").value_or(firstInstruction);
        if (secondInstruction.empty())
            secondInstruction = ReadText(*config, "secondInstruction").value_or(secondInstruction);
        firstPos = ReadPos(*config, "firstPos", firstPos);
        secondPos = ReadPos(*config, "secondPos", secondPos);
    }
}

void TutorialPanelController::OnShow() {
    isShownFirst = false;
    if (handTrans)
        handTrans->anchoredPosition = glm::vec2(firstPos);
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
    if (!isShownFirst) {
        isShownFirst = true;
        if (handTrans)
            handTrans->anchoredPosition = glm::vec2(secondPos);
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
