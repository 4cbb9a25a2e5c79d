#include "game/views/TutorialPanelController.h"

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {

glm::ivec2 ReadPos(const nlohmann::ordered_json& j, const char* key, glm::ivec2 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object() || !(*it)["x"].is_number() || !(*it)["y"].is_number())
        return fallback;
    return {(*it)["x"].get<int>(), (*it)["y"].get<int>()};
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
        if (firstInstruction.empty() && (*config)["firstInstruction"].is_string())
            firstInstruction = (*config)["firstInstruction"].get<std::string>();
        if (secondInstruction.empty() && (*config)["secondInstruction"].is_string())
            secondInstruction = (*config)["secondInstruction"].get<std::string>();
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
