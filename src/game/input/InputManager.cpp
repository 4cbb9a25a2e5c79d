/*
 * Answers questions about pointer, touches and UI hits by asking the current world's input
 * services at each call, and projects screen points onto planes. Update is the one place that
 * samples the press state, and the button queries compare its last two samples, so it has to run
 * once per input step before them. Without a world or a present device the queries fall back to
 * false, zero or empty results.
 */
#include "game/input/InputManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/UiRaycaster.h"
#include "engine/render/Camera.h"

namespace Quillory {

namespace {

// Looked up afresh at each call, so no device pointer is kept when the current world changes.
engine::PointerDevice* pointer() {
    engine::World* w = engine::World::current();
    if (!w)
        return nullptr;
    engine::PointerDevice& p = w->services().get<engine::PointerDevice>();
    return p.present() ? &p : nullptr;
}

engine::UiRaycaster* eventSystem() {
    engine::World* w = engine::World::current();
    if (!w)
        return nullptr;
    engine::UiRaycaster& r = w->services().get<engine::UiRaycaster>();
    return r.present() ? &r : nullptr;
}

std::vector<engine::Object*> uiHits(glm::vec2 at) {
    engine::UiRaycaster* r = eventSystem();
    return r ? r->raycastAll(at) : std::vector<engine::Object*>{};
}

std::vector<engine::Touch> touches() {
    engine::PointerDevice* p = pointer();
    return p ? p->touches() : std::vector<engine::Touch>{};
}

// GetTouchPosition answers (0, 0) for an index out of range, and this recognises that answer. A
// real touch in the very corner of the screen counts as absent too.
bool absentTouch(glm::vec2 p) {
    return p.x * p.x + p.y * p.y < 1e-10f;
}

// A plane given by its upward normal and a point at height y.
engine::Plane horizontal(float y) {
    return {{0.0f, 1.0f, 0.0f}, {0.0f, y, 0.0f}};
}

}  // namespace

void InputManager::Initialize() {
    if (isInitialized)
        return;
    isInitialized = true;
    if (engine::PointerDevice* p = pointer())
        p->enableMultiTouch();
}

void InputManager::Update() {
    if (!isInitialized)
        Initialize();
    // The old sample must be saved before the new one is taken, or no edge would ever show. If the
    // device goes away during a press, isPressed turns false and the queries see a release.
    wasPressed = isPressed;
    engine::PointerDevice* p = pointer();
    isPressed = p && p->pressed();
}

bool InputManager::GetMouseButtonDown(bool checkUI) {
    // The edge is tested first, so the UI raycast is made only when there is a press to check. The
    // answer stays the same until the next Update.
    return isPressed && !wasPressed && (!checkUI || !IsPointerOverUI());
}

bool InputManager::GetMouseButton(bool checkUI) {
    return isPressed && (!checkUI || !IsPointerOverUI());
}

bool InputManager::GetMouseButtonUp(bool checkUI) {
    return wasPressed && !isPressed && (!checkUI || !IsPointerOverUI());
}

glm::vec2 InputManager::GetMousePosition() {
    engine::PointerDevice* p = pointer();
    return p ? p->position() : glm::vec2(0.0f);
}

glm::vec2 InputManager::GetPointerDelta() {
    engine::PointerDevice* p = pointer();
    return p ? p->delta() : glm::vec2(0.0f);
}

glm::vec3 InputManager::ScreenToPlane(glm::vec2 screenPoint, const engine::Plane& plane,
                                      engine::Camera* camera) {
    if (!camera) {
        engine::World* w = engine::World::current();
        camera = w ? engine::Camera::main(*w) : nullptr;
    }
    if (!camera)
        return glm::vec3(0.0f);
    const engine::Ray ray = camera->screenPointToRay(screenPoint);
    const auto t = plane.intersect(ray);
    // A miss gives the origin, which a caller cannot tell from a real hit there.
    return t ? ray.at(*t) : glm::vec3(0.0f);
}

glm::vec3 InputManager::GetWorldPosition(const engine::Plane& plane, engine::Camera* camera) {
    return ScreenToPlane(GetMousePosition(), plane, camera);
}

glm::vec3 InputManager::GetWorldPosition(float yHeight, engine::Camera* camera) {
    return GetWorldPosition(horizontal(yHeight), camera);
}

bool InputManager::IsPointerOverUI() {
    return !uiHits(GetMousePosition()).empty();
}

engine::Object* InputManager::GetCurrentUIObject() {
    auto hits = uiHits(GetMousePosition());
    // The first hit stands for the object under the pointer.
    return hits.empty() ? nullptr : hits.front();
}

bool InputManager::IsTouchingUIObject(const engine::Object* uiObject) {
    if (!uiObject)
        return false;
    auto hits = uiHits(GetMousePosition());
    // Searches the whole hit list, so an object covered by another still counts.
    return std::find(hits.begin(), hits.end(), uiObject) != hits.end();
}

int InputManager::GetTouchCount() {
    return static_cast<int>(touches().size());
}

std::vector<glm::vec2> InputManager::GetAllTouchPositions() {
    std::vector<glm::vec2> out;
    for (const auto& t : touches())
        out.push_back(t.position);
    return out;
}

glm::vec2 InputManager::GetTouchPosition(int index) {
    const auto ts = touches();
    // Touches can end between two calls, so an index taken from an earlier count may no longer
    // exist.
    if (index < 0 || index >= static_cast<int>(ts.size()))
        return glm::vec2(0.0f);
    return ts[static_cast<std::size_t>(index)].position;
}

engine::TouchPhase InputManager::GetTouchPhase(int index) {
    const auto ts = touches();
    if (index < 0 || index >= static_cast<int>(ts.size()))
        return engine::TouchPhase::None;
    return ts[static_cast<std::size_t>(index)].phase;
}

bool InputManager::IsAnyTouchOverUI() {
    // Without a UI raycaster no touch can hit anything, so the touch list is not fetched.
    if (!eventSystem())
        return false;
    for (const auto& t : touches())
        if (!uiHits(t.position).empty())
            return true;
    return false;
}

std::vector<engine::Object*> InputManager::GetAllTouchedUIObjects() {
    std::vector<engine::Object*> out;
    if (!eventSystem())
        return out;
    for (const auto& t : touches()) {
        auto hits = uiHits(t.position);
        // Takes the front hit of each touch and skips repeats: two fingers on one button give one
        // entry.
        if (!hits.empty() && std::find(out.begin(), out.end(), hits.front()) == out.end())
            out.push_back(hits.front());
    }
    return out;
}

bool InputManager::IsTouchOverUI(int touchIndex) {
    if (!eventSystem())
        return false;
    const glm::vec2 p = GetTouchPosition(touchIndex);
    if (absentTouch(p))
        return false;
    return !uiHits(p).empty();
}

glm::vec3 InputManager::GetTouchWorldPosition(int touchIndex, const engine::Plane& plane,
                                              engine::Camera* camera) {
    const glm::vec2 p = GetTouchPosition(touchIndex);
    // Stops here for a missing touch, as projecting (0, 0) would give the world point under the
    // screen's corner.
    if (absentTouch(p))
        return glm::vec3(0.0f);
    return ScreenToPlane(p, plane, camera);
}

glm::vec3 InputManager::GetTouchWorldPosition(int touchIndex, float yHeight, engine::Camera* camera) {
    return GetTouchWorldPosition(touchIndex, horizontal(yHeight), camera);
}

bool InputManager::IsTouchSupported() {
    engine::PointerDevice* p = pointer();
    return p && p->touchSupported();
}

void InputManager::Reset() {
    // The next Update calls Initialize again, which asks once more for multi-touch.
    isInitialized = isPressed = wasPressed = false;
}

}  // namespace Quillory
