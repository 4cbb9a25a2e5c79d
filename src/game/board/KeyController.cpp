/*
 * Plays the key's animation on a pooled object and builds its template. The body is lifted, spins
 * down onto the block, sets off the effects, and the callback comes a second later, after which
 * the local pose is restored and the key is deactivated. Both objects are tested again after each
 * wait.
 */
#include "game/board/KeyController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ToolModels.h"
#include "game/board/BoardPaint.h"
#include "game/progress/EffectManager.h"

namespace Quillory {

engine::Routine KeyController::CRKeyAnim(std::function<void()> callback) {
    const engine::Ref<KeyController> self = this;
    const engine::Ref<engine::Object> body = Body();
    initialPosition = body->localPosition();
    initialRotation = body->localRotation();
    // Silences the emitter so that the sparks start at the landing.
    if (engine::ParticleEmitter* sparks = sparksParticle.get())
        sparks->stop();

    const glm::vec3 raised = initialPosition + glm::vec3(0.0f, 2.0f, 0.0f);
    body->setLocalPosition(raised);
    co_await engine::WaitForSeconds{0.15};
    if (!self || !body)
        co_return;

    const float startYaw = body->localEulerAngles().y;
    // The landing height is a fixed local y, not relative to the start. With the template's body
    // at local 0, the key drops from 2.0 to 0.95.
    const glm::vec3 landed{raised.x, 0.95f, raised.z};
    float elapsed = 0.0f;
    while (elapsed < 0.75f) {
        elapsed += static_cast<float>(world().time().deltaTime);
        const float a = ToolCurveFactor(animationCurve, elapsed, 0.75f);
        // Only the position is clamped: a curve that overshoots 1 turns the key further without
        // pushing it past its landing point. At a = 0.5 the template's body is at y 1.475 and has
        // made one of its two turns.
        body->setLocalPosition(raised + (landed - raised) * std::clamp(a, 0.0f, 1.0f));
        body->setLocalEulerAngles({0.0f, startYaw + 720.0f * a, 0.0f});
        co_await engine::NextFrame{};
        if (!self || !body)
            co_return;
    }
    if (EffectManager* effects = EffectManager::Instance())
        effects->PlayLockedUnlockEffect(object().position() + glm::vec3(0.0f, 1.0f, 0.0f));
    if (engine::ParticleEmitter* sparks = sparksParticle.get())
        sparks->play();
    co_await engine::WaitForSeconds{1.0};
    if (!self || !body)
        co_return;

    // Comes after 0.15 + 0.75 + 1.0 = 1.9 s, a little more with frame steps.
    if (callback)
        callback();
    if (!self || !body)
        co_return;
    body->setLocalPosition(initialPosition);
    body->setLocalRotation(initialRotation);
    object().setActive(false);
}

KeyController* KeyController::BuildTemplate(engine::World& world) {
    engine::Object* root = world.createObject("Key");
    auto* key = root->addComponent<KeyController>();
    engine::Object* body = world.createObject("KeyBody", root);
    body->setLocalScale(glm::vec3(0.8f));
    body->addComponent<engine::MeshRenderer>(ToolModels::key(), BoardPaint::SharedMaterial());
    engine::Object* sparks = world.createObject("Sparks", body);
    sparks->setLocalPosition({0.0f, -0.5f, 0.0f});
    auto* emitter = sparks->addComponent<engine::ParticleEmitter>();
    emitter->settings.burstCount = 24;
    emitter->settings.lifetime = 0.6f;
    emitter->settings.sizeStart = 0.1f;
    emitter->settings.colorStart = {1.0f, 0.9f, 0.4f, 1.0f};
    emitter->settings.colorEnd = {1.0f, 0.75f, 0.2f, 0.0f};
    key->keyTrans = body;
    key->sparksParticle = emitter;
    return key;
}

}  // namespace Quillory
