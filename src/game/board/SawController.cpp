/*
 * Plays the saw tool's cut as a routine over time and builds the template object it runs on.
 * CRSawAnim starts the blade spin as a second routine, swings the body through two CRToolSwing
 * phases, then reports the middle, times the spark bursts and reports the end. Both routines work
 * on the parts wired up by BuildTemplate, and the body's pose is saved at the start so that the
 * object can be used again.
 */
#include "game/board/SawController.h"

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ToolModels.h"
#include "game/board/BoardPaint.h"

namespace Quillory {

namespace {

constexpr float BladeDegreesPerSecond = 150.0f;
constexpr double SparksInterval = 0.25;

}  // namespace

engine::Routine SawController::CRSawAnim(std::function<void()> middleCallback,
                                         std::function<void()> endCallback) {
    // The saw or its body can go while the routine is suspended, so both are held as Refs and
    // tested after each wait, before a member is touched.
    const engine::Ref<SawController> self = this;
    startRoutine(CRBladeAnim());
    const engine::Ref<engine::Object> body = Body();
    initialPosition = body->position();
    initialRotation = body->rotation();
    // Silences sparks left from an earlier use; they start again after middleCallback.
    if (engine::ParticleEmitter* sparks = sparksParticle.get())
        sparks->stop();

    const glm::quat tilted = engine::eulerToQuat({-45.0f, 0.0f, 0.0f});
    glm::quat from = body->rotation();
    co_await CRToolSwing(body, from, tilted, 0.3f, animationCurve, false);
    if (!self || !body)
        co_return;
    co_await engine::WaitForSeconds{0.15};
    if (!self || !body)
        co_return;

    // The second swing starts from the saw's own rotation, not from the tilted pose reached above.
    from = object().rotation();
    const glm::quat upright{1.0f, 0.0f, 0.0f, 0.0f};
    co_await CRToolSwing(body, from, upright, 0.2f, animationCurve, false);
    if (!self || !body)
        co_return;

    if (middleCallback)
        middleCallback();
    // The sparks fly for the 2 s of cutting: one burst every SparksInterval.
    const double cutStart = world().time().time;
    double nextSparks = cutStart;
    while (world().time().time - cutStart < 2.0) {
        if (world().time().time >= nextSparks) {
            if (engine::ParticleEmitter* sparks = sparksParticle.get())
                sparks->play();
            // Advances from the due time, not from now, so slow frames do not shift the schedule:
            // a cut starting at 10.0 has bursts due at 10.0, 10.25 and so on up to 11.75.
            nextSparks += SparksInterval;
        }
        co_await engine::NextFrame{};
        if (!self || !body)
            co_return;
    }

    if (endCallback)
        endCallback();
    // endCallback may have destroyed the saw or its body, so both are tested again.
    if (!self || !body)
        co_return;
    body->setPosition(initialPosition);
    body->setRotation(initialRotation);
    object().setActive(false);
}

engine::Routine SawController::CRBladeAnim() {
    const engine::Ref<engine::Object> blade = bladeTrans;
    if (!blade)
        co_return;
    blade->setLocalEulerAngles({0.0f, 0.0f, 0.0f});
    for (;;) {
        co_await engine::NextFrame{};
        if (!blade)
            co_return;
        // Scaled by frame time: a frame of 1/60 s turns the blade 2.5 degrees.
        blade->rotate({BladeDegreesPerSecond * static_cast<float>(world().time().deltaTime), 0.0f, 0.0f});
    }
}

SawController* SawController::BuildTemplate(engine::World& world) {
    engine::Object* root = world.createObject("Saw");
    auto* saw = root->addComponent<SawController>();
    engine::Object* body = world.createObject("SawBody", root);
    // The blade's centre sits over the block's top, so the lower half of the blade cuts into it.
    body->setLocalPosition({0.0f, 0.45f, 0.0f});
    // The model stands turned a little about the vertical, so that the blade, which cuts along the
    // board's rows, does not face the player edge-on.
    engine::Object* model = world.createObject("SawModel", body);
    model->setLocalEulerAngles({0.0f, 30.0f, 0.0f});
    model->addComponent<engine::MeshRenderer>(ToolModels::sawBody(), BoardPaint::SharedMaterial());
    engine::Object* blade = world.createObject("Blade", model);
    blade->addComponent<engine::MeshRenderer>(ToolModels::sawBlade(), BoardPaint::SharedMaterial());
    engine::Object* sparks = world.createObject("Sparks", body);
    // With the body at 0.45, this puts the sparks 0.05 above the saw's pivot.
    sparks->setLocalPosition({0.0f, -0.4f, 0.0f});
    auto* emitter = sparks->addComponent<engine::ParticleEmitter>();
    emitter->settings.burstCount = 30;
    emitter->settings.lifetime = 0.5f;
    emitter->settings.sizeStart = 0.08f;
    emitter->settings.spreadDegrees = 60.0f;
    emitter->settings.colorStart = {1.0f, 0.85f, 0.35f, 1.0f};
    emitter->settings.colorEnd = {1.0f, 0.45f, 0.1f, 0.0f};
    saw->sawTrans = body;
    saw->bladeTrans = blade;
    saw->sparksParticle = emitter;
    return saw;
}

}  // namespace Quillory
