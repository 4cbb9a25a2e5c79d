/*
 * Animates a magnet's body with two coroutines and builds the object tree they work on.
 * CRMagnetAnim saves the body's local pose, swells and shrinks the body, starts CRShake and then
 * calls the callback. CRShake moves the body around the saved position until OnDeactive stops it
 * and restores position and rotation. Since OnDeactive relies on the saved pose, CRMagnetAnim has
 * to run before it.
 */
#include "game/board/MagnetController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ToolModels.h"
#include "game/board/BoardPaint.h"
#include "game/progress/EffectManager.h"

namespace Quillory {

namespace {

void Play(engine::ParticleEmitter* emitter) {
    if (emitter)
        emitter->play();
}

void Stop(engine::ParticleEmitter* emitter) {
    if (emitter)
        emitter->stop();
}

}  // namespace

engine::Routine MagnetController::CRMagnetAnim(std::function<void()> callback) {
    // Both references are tested after each suspension, because the magnet or its body may be gone
    // when the routine resumes; members and body are used again only after that test.
    const engine::Ref<MagnetController> self = this;
    const engine::Ref<engine::Object> body = Body();
    initialPosition = body->localPosition();
    initialRotation = body->localRotation();
    Stop(leftSparks.get());
    Stop(rightSparks.get());
    Play(squareFade.get());

    const glm::vec3 s = body->localScale();
    const glm::vec3 swollen = 1.5f * s;
    float elapsed = 0.0f;
    while (elapsed < 0.3f) {
        elapsed += static_cast<float>(world().time().deltaTime);
        // The last frame usually carries elapsed past 0.3, and the clamp keeps the factor within
        // 0..1. From a scale of 1, a factor of 0.5 gives 1.25.
        const float f = std::clamp(ToolCurveFactor(animationCurve, elapsed, 0.3f), 0.0f, 1.0f);
        body->setLocalScale(s + (swollen - s) * f);
        co_await engine::NextFrame{};
        if (!self || !body)
            co_return;
    }
    co_await engine::WaitForSeconds{0.15};
    if (!self || !body)
        co_return;

    // Read from the body again, so the shrinking starts at the scale actually reached. The target
    // of 0.6 is absolute and does not depend on the starting scale.
    const glm::vec3 from = body->localScale();
    const glm::vec3 shrunk{0.6f};
    elapsed = 0.0f;
    while (elapsed < 0.2f) {
        elapsed += static_cast<float>(world().time().deltaTime);
        const float f = std::clamp(ToolCurveFactor(animationCurve, elapsed, 0.2f), 0.0f, 1.0f);
        body->setLocalScale(from + (shrunk - from) * f);
        co_await engine::NextFrame{};
        if (!self || !body)
            co_return;
    }
    Play(leftSparks.get());
    Play(rightSparks.get());
    // The trembling is the magnet's own routine, so putting the magnet away (even from inside the
    // callback) ends it.
    startRoutine(CRShake());
    // Runs about 0.65 s after the start (0.3 + 0.15 + 0.2, plus frame rounding). It comes last, so
    // nothing here touches the magnet after the callback.
    if (callback)
        callback();
}

engine::Routine MagnetController::CRShake() {
    const engine::Ref<engine::Object> body = Body();
    const glm::vec3 rest = initialPosition;
    for (;;) {
        const glm::vec3 r = world().random().insideUnitSphere();
        if (!body)
            co_return;
        // Each offset is taken from the resting position and not from the current one, so the body
        // stays within 0.1 of it on x and z and does not drift; its height is unchanged.
        body->setLocalPosition(rest + glm::vec3(r.x * 0.1f, 0.0f, r.z * 0.1f));
        co_await engine::NextFrame{};
    }
}

void MagnetController::OnDeactive() {
    // Stopped before the pose is restored, since a further step of the shaking would move the body
    // away again.
    stopAllRoutines();
    engine::Object* body = Body();
    body->setLocalPosition(initialPosition);
    body->setLocalRotation(initialRotation);
    if (EffectManager* effects = EffectManager::Instance())
        effects->PlayMagnetDisableEffect(object().position());
    object().setActive(false);
}

MagnetController* MagnetController::BuildTemplate(engine::World& world) {
    engine::Object* root = world.createObject("Magnet");
    auto* magnet = root->addComponent<MagnetController>();
    engine::Object* body = world.createObject("MagnetBody", root);
    body->setLocalPosition({0.0f, 1.1f, 0.0f});
    // The model is larger than the body's scale says: the animation ends at a body scale of 0.6.
    constexpr float modelScale = 1.8f;
    engine::Object* model = world.createObject("MagnetModel", body);
    // The factor sits on the model, below the animated body, so the animation cannot overwrite it:
    // at a body scale of 0.6 the model appears at 1.08.
    model->setLocalScale(glm::vec3(modelScale));
    model->addComponent<engine::MeshRenderer>(ToolModels::magnet(), BoardPaint::SharedMaterial());
    auto sparks = [&world](const char* name, engine::Object* parent, glm::vec3 at) {
        engine::Object* o = world.createObject(name, parent);
        o->setLocalPosition(at);
        auto* emitter = o->addComponent<engine::ParticleEmitter>();
        emitter->settings.burstCount = 16;
        emitter->settings.lifetime = 0.5f;
        emitter->settings.sizeStart = 0.09f;
        emitter->settings.spreadDegrees = 120.0f;
        emitter->settings.colorStart = {0.6f, 0.85f, 1.0f, 1.0f};
        emitter->settings.colorEnd = {1.0f, 1.0f, 1.0f, 0.0f};
        return emitter;
    };
    // The sparks hang on the body beside the model, so its scale does not reach them and their
    // offsets are multiplied by hand: -0.3 becomes -0.54.
    magnet->leftSparks = sparks("LeftSparks", body, glm::vec3(-0.3f, -0.6f, 0.0f) * modelScale);
    magnet->rightSparks = sparks("RightSparks", body, glm::vec3(0.3f, -0.6f, 0.0f) * modelScale);
    // A ring of faint light spreading over the floor round the door.
    engine::Object* fade = world.createObject("SquareFade", root);
    // A child of the root, so the ring neither scales nor shakes with the body.
    fade->setLocalPosition({0.0f, 0.05f, 0.0f});
    auto* ring = fade->addComponent<engine::ParticleEmitter>();
    ring->settings.burstCount = 20;
    ring->settings.lifetime = 0.6f;
    ring->settings.speedMin = 1.0f;
    ring->settings.speedMax = 1.4f;
    ring->settings.sizeStart = 0.25f;
    ring->settings.gravity = 0.0f;
    ring->settings.spreadDegrees = 90.0f;
    ring->settings.colorStart = {1.0f, 1.0f, 1.0f, 0.5f};
    ring->settings.colorEnd = {1.0f, 1.0f, 1.0f, 0.0f};
    magnet->magnetTrans = body;
    magnet->squareFade = ring;
    return magnet;
}

}  // namespace Quillory
