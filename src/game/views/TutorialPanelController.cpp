/*
 * Runs a two-step tutorial over the board, in which a hand shows how to drag a piece of a given
 * colour to a door of that colour. OnShow starts the first step and a pulse that lasts through
 * both; a click moves on to the second step, and the next click closes the panel. World positions
 * of pieces and doors are turned into panel coordinates through the main camera, and are read
 * again on each round of the demonstration. The texts and colours come from the component's own
 * fields, with a config resource filling the gaps.
 */
#include "game/views/TutorialPanelController.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/EasyType.h"

namespace Quillory {

namespace {

// Takes the first active piece of the colour in the grid's order. PointAt and DoorAt both go
// through it, so the hand's start and its door belong to the same piece.
const PieceController* FirstPiece(const GridManager& grid, PuzzleColor color) {
    for (const PieceController* piece : grid.activePieces)
        if (piece && piece->object().activeInHierarchy() && piece->BlockData().color == color)
            return piece;
    return nullptr;
}

// A missing key and a value that is not a string both give nullopt, so the caller's fallback stays
// in place.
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
        // Kept here, before any pulse has faded the circle, since CRPulse needs the full alpha to
        // start from.
        if (circleImage)
            circleColour = circleImage->color;
    }
    pointer = object().find("Hand/Pointer");
    if (engine::Object* text = object().find("InstructionText"))
        instructionText = text->getComponent<engine::ui::Label>();
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClick(); }, this);
    // The config only fills fields that are still unset; a text or colour already given to the
    // component wins over it.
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

// Gives a world point as an offset from the panel's centre, or nullopt when there is no camera or
// rect, the point is not in front of the camera, or the frame cannot be inverted.
std::optional<glm::vec2> TutorialPanelController::PanelPoint(glm::vec3 worldPoint) const {
    const engine::Camera* camera = engine::Camera::main(world());
    const auto* panel = object().getComponent<engine::ui::UiRect>();
    if (!camera || !panel)
        return std::nullopt;
    const glm::vec3 screen = camera->worldToScreenPoint(worldPoint);
    const engine::ui::RectFrame frame = panel->frame();
    if (screen.z <= 0.0f || !frame.invertible())
        return std::nullopt;
    // From the panel's pivot to its centre, where the hand is anchored.
    const glm::vec2 centre = frame.min + frame.size * 0.5f;
    // For a frame with min (0, 0) and size (800, 600) the centre is (400, 300), so the local point
    // (500, 300) becomes (100, 0).
    return frame.localPoint({screen.x, screen.y}) - centre;
}

// Falls back to (0, 0), the panel's centre, when the colour, the grid, the piece or its projection
// is missing.
glm::vec2 TutorialPanelController::PointAt(std::optional<PuzzleColor> color) const {
    const GridManager* grid = GridManager::Instance();
    const PieceController* piece = color && grid ? FirstPiece(*grid, *color) : nullptr;
    return piece ? PanelPoint(piece->object().position()).value_or(glm::vec2(0.0f)) : glm::vec2(0.0f);
}

// Finds the closest active door of the piece's colour. Nullopt also covers a door that cannot be
// projected, and makes the hand rest on the piece instead of dragging.
std::optional<glm::vec2> TutorialPanelController::DoorAt(std::optional<PuzzleColor> color) const {
    const GridManager* grid = GridManager::Instance();
    const PieceController* piece = color && grid ? FirstPiece(*grid, *color) : nullptr;
    if (!piece)
        return std::nullopt;
    const DoorController* nearest = nullptr;
    float best = 0.0f;
    // A piece was found, so both grid and color are known to be set from here on.
    for (const DoorController* door : grid->activeDoors) {
        if (!door || !door->object().activeInHierarchy() || door->DoorColor() != *color)
            continue;
        const glm::vec3 d = door->object().position() - piece->object().position();
        // Squared distance over x and z, leaving height out: offsets of 3 and 4 give 25. The root
        // is not needed for comparing, and on a tie the earlier door stays.
        const float distance = d.x * d.x + d.z * d.z;
        if (!nearest || distance < best) {
            nearest = door;
            best = distance;
        }
    }
    return nearest ? PanelPoint(nearest->object().position()) : std::nullopt;
}

void TutorialPanelController::Demonstrate(std::optional<PuzzleColor> color) {
    // The old demonstration must end first, or two routines would write the hand's position every
    // frame. It may stop in mid-press, hence the pointer's scale is reset below.
    stopRoutine(demonstration);
    if (handTrans)
        handTrans->anchoredPosition = PointAt(color);
    if (engine::Object* p = pointer.get())
        p->setLocalScale({1.0f, 1.0f, 1.0f});
    demonstration = startRoutine(CRDemonstrate(color));
}

engine::Routine TutorialPanelController::CRDemonstrate(std::optional<PuzzleColor> color) {
    engine::ui::UiRect* hand = handTrans.get();
    if (!hand)
        co_return;
    auto press = [this](float scale) {
        if (engine::Object* p = pointer.get())
            p->setLocalScale({scale, scale, 1.0f});
    };
    constexpr float cycle = RestSeconds + PressSeconds + GlideSeconds + ReleaseSeconds;
    while (object().activeInHierarchy()) {
        // Read again each time round: the camera may have settled since.
        const glm::vec2 from = PointAt(color);
        const std::optional<glm::vec2> to = DoorAt(color);
        for (float t = 0.0f; t < cycle; t += static_cast<float>(world().time().deltaTime)) {
            // Both fractions are clamped, so each stays at 0 before its phase and at 1 after it.
            // During the release the hand therefore waits at the door until the next round puts it
            // back on the piece.
            const float glide = std::clamp((t - RestSeconds - PressSeconds) / GlideSeconds, 0.0f, 1.0f);
            const float pressing = std::clamp((t - RestSeconds) / PressSeconds, 0.0f, 1.0f);
            const bool held = to && t >= RestSeconds && t < RestSeconds + PressSeconds + GlideSeconds;
            // The pointer shrinks to 0.94 halfway through the press and to 0.88 at its end, stays
            // there for the glide, and returns to full size on release. Without a door it is never
            // pressed.
            press(held ? 1.0f - 0.12f * pressing : 1.0f);
            hand->anchoredPosition =
                to ? from + (*to - from) * EasyType::MatchedLerpType(LerpType::EaseInOutCubic, glide) : from;
            co_await engine::NextFrame{};
        }
    }
}

void TutorialPanelController::OnShow() {
    // False means the first step is still showing; OnClick sets it when that step is left.
    // Resetting it lets the panel be shown again from the start.
    isShownFirst = false;
    Demonstrate(firstPiece);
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
        // Each pass lasts half a second: at 0.25 s the circle has half its alpha and three times
        // its size, at the end it is fully clear and five times as large. Time is added before
        // drawing, so the final state is drawn too.
        for (float t = 0.0f; t < 0.5f;) {
            t += static_cast<float>(world().time().deltaTime);
            const float f = std::min(t / 0.5f, 1.0f);
            circle->color = {colour.x, colour.y, colour.z, colour.w * (1.0f - f)};
            const float s = 1.0f + 4.0f * f;
            rect->object().setLocalScale({s, s, 1.0f});
            co_await engine::NextFrame{};
        }
        // The next pass draws over this without waiting a frame, so the restored look stays only
        // when the loop ends here.
        circle->color = colour;
        rect->object().setLocalScale({1.0f, 1.0f, 1.0f});
    }
}

// The first click only swaps the hand's colour and the text; the pulse keeps running. The second
// one reports the closing to the play manager, records the tutorial as watched and hides the
// panel.
void TutorialPanelController::OnClick() {
    if (!isShownFirst) {
        isShownFirst = true;
        Demonstrate(secondPiece);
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
