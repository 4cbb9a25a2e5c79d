/*
 * Turns the player's stored progress into the look of one map dot. awake caches the parts and
 * makes the number label, OnInit sets number, lock and stars, CacheNextLevel aims the path line,
 * and PlaceLabel keeps the number over the dot. The label lives under a shared canvas and not
 * under the dot, so this component has to hide and destroy it along with itself.
 */
#include "game/views/LevelItemController.h"

#include <glm/geometric.hpp>

#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

void LevelItemController::awake() {
    engine::Object& o = object();
    visual_ = o.child(0);
    activeTrans_ = o.find("Visual/Active");
    disableTrans_ = o.find("Visual/Disable");
    lineTrans_ = o.find("Line");
    collider_ = o.getComponent<engine::SphereCollider>();
    const char* starNames[3] = {"Visual/LeftStar", "Visual/CenterStar", "Visual/RightStar"};
    for (int i = 0; i < 3; ++i)
        if (engine::Object* star = o.find(starNames[i]))
            stars_[i] = star->getComponent<engine::MeshRenderer>();
    if (engine::Object* canvas = world().find(LabelCanvasName)) {
        engine::Object* labelObject = world().createObject("LevelText", canvas);
        auto& rect = engine::ui::rectOf(*labelObject);
        // Anchored to the canvas corner where screen coordinates start, so PlaceLabel can use a
        // scaled screen position directly as the anchored position.
        rect.setAnchors({0.0f, 0.0f});
        rect.sizeDelta = {120.0f, 60.0f};
        auto* label = labelObject->addComponent<engine::ui::Label>();
        label->fontSize = 30.0f;
        label->bold = true;
        label->alignment = engine::ui::TextAlignment::MiddleCenter;
        // The label lies over the dot and must not take the taps meant for its hit volume.
        label->raycastTarget = false;
        label->wrap = false;
        levelText_ = label;
    }
}

void LevelItemController::OnInit(std::int32_t level) {
    level_ = level;
    // The current level itself is open: with a stored level of 12, dot 12 can be tapped and dot 13
    // is locked.
    locked_ = PlayerDataHandler::GetCurrentLevel() < level;
    if (engine::ui::Label* text = levelText_.get()) {
        text->text = std::to_string(level);
        // Three and four digits in smaller sizes, so they stay inside their dot.
        text->fontSize = level >= 1000 ? 17.0f : level >= 100 ? 22.0f : 30.0f;
        text->color = locked_ ? glm::vec4(0.93f, 0.94f, 0.96f, 1.0f) : glm::vec4(0.36f, 0.22f, 0.05f, 1.0f);
    }
    if (engine::SphereCollider* c = collider_.get())
        c->setEnabled(!locked_);
    if (engine::Object* active = activeTrans_.get())
        active->setActive(!locked_);
    if (engine::Object* disable = disableTrans_.get())
        disable->setActive(locked_);
    const std::int32_t s = PlayerDataHandler::GetStar(level);
    // A stored value outside 1 to 3 lights no star.
    const int lit = (s == 3) ? 3 : (s == 2) ? 2 : (s == 1) ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        ColorStar(i, i < lit ? activeColor : disableColor);
    PlaceLabel(engine::Camera::main(world()));
}

void LevelItemController::ColorStar(int index, const glm::vec4& color) {
    engine::MeshRenderer* star = stars_[index].get();
    if (!star)
        return;
    engine::MaterialPropertyBlock block;
    // The present block is read first so that its other overrides are kept when the colour is
    // written back.
    star->getPropertyBlock(block);
    block.setColor("_Color", color);
    star->setPropertyBlock(block);
}

void LevelItemController::CacheNextLevel(LevelItemController* next) {
    engine::Object* line = lineTrans_.get();
    if (!line)
        return;
    // The last dot has no line: its unit-length model would point at nothing.
    line->setActive(next != nullptr);
    if (!next)
        return;
    const glm::vec3 from = object().position();
    const glm::vec3 to = next->object().position();
    const glm::vec3 delta = to - from;
    const float distance = glm::length(delta);
    // Two dots in the same place would divide by zero here. The zero direction skips the rotation
    // below, which has no way to face.
    const glm::vec3 direction = distance < 0.00001f ? glm::vec3(0.0f) : delta / distance;
    if (direction != glm::vec3(0.0f))
        line->setRotation(glm::quatLookAtLH(direction, glm::vec3(0.0f, 1.0f, 0.0f)));
    // The model is one unit long, so its forward scale is the distance itself: an offset of (3, 0,
    // 4) gives 5. Both dots must already stand in their final places, as the line is not updated
    // afterwards.
    line->setLocalScale({1.0f, 1.0f, distance});
}

void LevelItemController::PlaceLabel(const engine::Camera* camera) {
    engine::ui::Label* label = levelText_.get();
    if (!label)
        return;
    engine::ui::Canvas* canvas =
        label->object().parent() ? label->object().parent()->getComponent<engine::ui::Canvas>() : nullptr;
    if (!camera || !canvas)
        return;
    const glm::vec3 screen = camera->worldToScreenPoint(object().position());
    auto& rect = engine::ui::rectOf(label->object());
    // A point behind the camera can still project to a place on the screen, so the depth decides
    // whether the number is shown.
    const bool visible = screen.z > 0.0f;
    label->object().setActive(visible && object().activeInHierarchy());
    // Screen pixels become canvas units: x = 540 at a scale factor of 2 gives 270.
    rect.anchoredPosition = glm::vec2(screen.x, screen.y) / canvas->scaleFactor();
    // The number grows with the focused dot: a visual scale of 0.015 against the reference 0.01
    // draws it at 1.5 times its size.
    const float scale = visual_ ? visual_->localScale().x / LabelReferenceScale : 1.0f;
    label->object().setLocalScale({scale, scale, 1.0f});
}

void LevelItemController::onDisable() {
    if (engine::ui::Label* label = levelText_.get())
        label->object().setActive(false);
}

void LevelItemController::onDestroy() {
    if (engine::ui::Label* label = levelText_.get())
        label->object().destroy();
}

}  // namespace Quillory
