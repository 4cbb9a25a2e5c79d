/*
 * Colours a cup and flies it out of its block. OnInit detaches the cup and starts the flight
 * routine, which awaits the hop, gives the notice and then walks the remaining points frame by
 * frame. The hop is counted in frames, while the legs after it are measured in seconds, so only
 * the legs keep their speed when the frame rate changes.
 */
#include "game/board/CupController.h"

#include <array>

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "game/art/BoardModels.h"
#include "game/board/BoardPaint.h"
#include "game/board/ColorMarks.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

namespace {

constexpr int HopSteps = 20;
// Height of the curve's control point above the middle of the hop, not of the cup's path. At t =
// 0.5 that point weighs 2 * 0.5 * 0.5 = 0.5, so on a level hop the cup rises 1 unit.
constexpr float HopRise = 2.0f;
constexpr float ArriveDistance = 0.01f;

}  // namespace

void CupController::SetColor(PuzzleColor color) {
    BoardPaint::Apply(meshRenderer.get(), color);
    ColorMarks::Apply(object(), color, ColorMarks::Place::Cup);
}

void CupController::OnInit(const Path& listPos, std::function<void()> onComplete) {
    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySound(sound->CupJumpOut());
    // Detached before the test below, so an inactive block no longer counts and only the cup's own
    // active flag decides.
    object().setParent(nullptr, true);
    // A cup that cannot fly (put away meanwhile) still reports, so the exit waiting for it goes on.
    if (!object().activeInHierarchy()) {
        object().setActive(false);
        if (onComplete)
            onComplete();
        return;
    }
    startRoutine(CRJumpThenFollowPath(listPos, std::move(onComplete)));
}

glm::vec3 CupController::CalculateQuadraticBezierPoint(float t, const glm::vec3& from,
                                                       const glm::vec3& middle, const glm::vec3& to) {
    const float u = 1.0f - t;
    return u * u * from + 2.0f * u * t * middle + t * t * to;
}

// Takes the path and the callback by value: the routine outlives the call that started it, and
// references to the caller's objects could dangle after the first wait.
engine::Routine CupController::CRJumpThenFollowPath(Path listPos, std::function<void()> onComplete) {
    if (listPos.empty())
        co_return;
    if (engine::Object* first = listPos.front().get())
        co_await CRJumpToPos(first->position());
    // Given before the further legs, so whoever waits can go on while the cup is still flying. It
    // is given even when the first point is gone and the hop was skipped.
    if (onComplete)
        onComplete();
    for (std::size_t i = 1; i < listPos.size(); ++i) {
        engine::Object* point = listPos[i].get();
        // A point that has been destroyed is left out, and the cup heads straight for the next
        // one.
        if (!point)
            continue;
        const glm::vec3 target = point->position();
        while (glm::distance(object().position(), target) > ArriveDistance) {
            const glm::vec3 p = object().position();
            const glm::vec3 to = target - p;
            const float step = moveSpeed * static_cast<float>(world().time().deltaTime);
            const float length = glm::length(to);
            // The last step lands on the target instead of passing it. At 60 frames a second a
            // step is 8 / 60 = 0.133, so a distance of 0.3 shrinks to 0.167, then 0.033, then 0.
            object().setPosition(length <= step ? target : p + to / length * step);
            co_await engine::NextFrame{};
        }
        object().setPosition(target);
    }
    object().setActive(false);
}

engine::Routine CupController::CRJumpToPos(glm::vec3 targetPos) {
    const glm::vec3 start = object().position();
    const glm::vec3 middle = (start + targetPos) * 0.5f + glm::vec3(0.0f, HopRise, 0.0f);
    std::array<glm::vec3, HopSteps + 1> points;
    points[0] = start;
    for (int j = 1; j <= HopSteps; ++j)
        points[static_cast<std::size_t>(j)] =
            CalculateQuadraticBezierPoint(static_cast<float>(j) / HopSteps, start, middle, targetPos);
    // The first point is the start itself, so the cup stands still for one frame before it moves.
    for (const glm::vec3& p : points) {
        object().setPosition(p);
        co_await engine::NextFrame{};
    }
}

CupController* CupController::BuildTemplate(engine::World& world) {
    engine::Object* o = world.createObject("Cup");
    auto* cup = o->addComponent<CupController>();
    cup->meshRenderer =
        o->addComponent<engine::MeshRenderer>(BoardModels::cup(), BoardPaint::SharedMaterial());
    return cup;
}

}  // namespace Quillory
