/*
 * Plays the hammer's blow as one routine on a pooled object and builds the template for it. The
 * routine moves only the body, calls back at the impact and then restores the pose saved at the
 * start, so the next use begins from the same place.
 */
#include "game/board/HammerController.h"

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ToolModels.h"
#include "game/board/BoardPaint.h"

namespace Quillory {

namespace {

const glm::vec3 WindUp{-20.0f, -35.0f, 0.0f};
const glm::vec3 Impact{90.0f, -35.0f, 0.0f};

}  // namespace

engine::Routine HammerController::CRHammerAnim(std::function<void()> callback) {
    // Either object may go during a wait, so both are tested after each one and once more after
    // the callback, which runs outside code.
    const engine::Ref<HammerController> self = this;
    const engine::Ref<engine::Object> body = Body();
    initialPosition = body->position();
    initialRotation = body->rotation();

    glm::quat from = body->rotation();
    glm::quat to = engine::eulerToQuat(WindUp);
    co_await CRToolSwing(body, from, to, 0.3f, animationCurve, false);
    if (!self || !body)
        co_return;
    co_await engine::WaitForSeconds{0.15};
    if (!self || !body)
        co_return;

    from = object().rotation();
    to = engine::eulerToQuat(Impact);
    co_await CRToolSwing(body, from, to, 0.2f, animationCurve, false);
    if (!self || !body)
        co_return;

    if (callback)
        callback();
    if (!self || !body)
        co_return;
    body->setPosition(initialPosition);
    body->setRotation(initialRotation);
    object().setActive(false);
}

HammerController* HammerController::BuildTemplate(engine::World& world) {
    engine::Object* root = world.createObject("Hammer");
    auto* hammer = root->addComponent<HammerController>();
    engine::Object* body = world.createObject("HammerBody", root);
    // The model's head is one unit up its handle; at the impact pose the head lies on the block's top.
    constexpr float scale = 0.8f;
    const glm::vec3 blockTop{0.0f, 0.35f, 0.0f};
    body->setLocalScale(glm::vec3(scale));
    // The scaled head sits 0.8 from the body's origin, so the origin is set back by that offset,
    // turned as at the impact. Placement and swing share Impact and must keep doing so.
    body->setLocalPosition(blockTop - engine::eulerToQuat(Impact) * glm::vec3(0.0f, scale, 0.0f));
    body->addComponent<engine::MeshRenderer>(ToolModels::hammer(), BoardPaint::SharedMaterial());
    hammer->hammerTrans = body;
    return hammer;
}

}  // namespace Quillory
