/*
 * Plays the cooler's use from start to finish as one routine and builds the object it runs on. The
 * routine notes the body's pose, swings the body twice, sprays, calls back, restores the pose and
 * deactivates the cooler. Since it runs over many frames, it checks after each wait that the
 * cooler and its body still exist.
 */
#include "game/board/CoolerController.h"

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ToolModels.h"
#include "game/board/BoardPaint.h"

namespace Quillory {

namespace {

// Euler angles in degrees. Both poses share the turn of -70 about y; only the tilt about x
// changes, from -20 to 40.
const glm::vec3 Aim{-20.0f, -70.0f, 0.0f};
const glm::vec3 Spray{40.0f, -70.0f, 0.0f};
constexpr double SprayInterval = 0.25;

}  // namespace

engine::Routine CoolerController::CRCoolerAnim(std::function<void()> callback) {
    // References instead of raw pointers, because either object may be destroyed while the routine
    // waits; they then read as null and the routine ends without the callback.
    const engine::Ref<CoolerController> self = this;
    const engine::Ref<engine::Object> body = Body();
    initialPosition = body->position();
    initialRotation = body->localRotation();
    if (engine::ParticleEmitter* spray = particle.get())
        spray->stop();

    glm::quat from = body->localRotation();
    glm::quat to = engine::eulerToQuat(Aim);
    co_await CRToolSwing(body, from, to, 0.3f, animationCurve, true);
    if (!self || !body)
        co_return;
    co_await engine::WaitForSeconds{0.15};
    if (!self || !body)
        co_return;

    from = object().localRotation();
    to = engine::eulerToQuat(Spray);
    co_await CRToolSwing(body, from, to, 0.2f, animationCurve, true);
    if (!self || !body)
        co_return;
    // The spray goes on for the second of cooling: one burst every SprayInterval.
    const double sprayStart = world().time().time;
    // Bursts are due 0, 0.25, 0.5 and 0.75 s after the start; the one at 1.0 falls outside the
    // loop.
    double nextSpray = sprayStart;
    while (world().time().time - sprayStart < 1.0) {
        if (world().time().time >= nextSpray) {
            if (engine::ParticleEmitter* spray = particle.get())
                spray->play();
            // Advances from the due time, not from now, so a late frame does not push back the
            // later bursts. After a long frame the missed ones follow, one per frame.
            nextSpray += SprayInterval;
        }
        co_await engine::NextFrame{};
        if (!self || !body)
            co_return;
    }

    if (callback)
        callback();
    // The callback runs foreign code that may have destroyed the cooler, so the test is repeated
    // before the pose is touched.
    if (!self || !body)
        co_return;
    // The cooler is used again from its pool, so the next run must find the body in its starting
    // pose.
    body->setPosition(initialPosition);
    body->setLocalRotation(initialRotation);
    object().setActive(false);
}

CoolerController* CoolerController::BuildTemplate(engine::World& world) {
    engine::Object* root = world.createObject("Cooler");
    auto* cooler = root->addComponent<CoolerController>();
    // Beside the block on its right, so that the nozzle, turned 70 degrees to the left, points at it.
    engine::Object* body = world.createObject("CoolerBody", root);
    body->setLocalPosition({0.85f, 0.45f, -0.25f});
    body->setLocalScale(glm::vec3(0.9f));
    body->addComponent<engine::MeshRenderer>(ToolModels::cooler(), BoardPaint::SharedMaterial());
    // The spray is a child of the root, over the block, so it does not swing with the body.
    engine::Object* spray = world.createObject("Spray", root);
    spray->setLocalPosition({0.0f, 0.45f, 0.0f});
    auto* emitter = spray->addComponent<engine::ParticleEmitter>();
    emitter->settings.burstCount = 40;
    // Longer than SprayInterval, so successive bursts overlap into one cloud.
    emitter->settings.lifetime = 0.9f;
    emitter->settings.speedMin = 0.6f;
    emitter->settings.speedMax = 1.6f;
    emitter->settings.sizeStart = 0.2f;
    emitter->settings.gravity = -1.0f;
    emitter->settings.colorStart = {0.75f, 0.93f, 1.0f, 0.9f};
    emitter->settings.colorEnd = {1.0f, 1.0f, 1.0f, 0.0f};
    cooler->coolerTrans = body;
    cooler->particle = emitter;
    return cooler;
}

}  // namespace Quillory
