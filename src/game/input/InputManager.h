#pragma once
// The static facade over the platform's pointer and touch input used by the play controller and the
// level map: one primary pointer with press and release edges, its position and movement, the active
// touches, whether a screen point lies over UI, and the projection of a screen point onto a plane.
//
// Edges refer to Update calls, not frames: a down edge is `isPressed` and not `wasPressed` as of the
// last Update, so a caller that skips Update for a while sees the change at its next call.
// Screen points are pixels with the origin at the bottom left. Main thread only.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/Ray.h"
#include "engine/input/PointerDevice.h"

namespace engine {
class Camera;
class Object;
}  // namespace engine

namespace Quillory {

class InputManager {
  public:
    static inline bool isInitialized = false;
    static inline bool isPressed = false;
    static inline bool wasPressed = false;

    static void Initialize();
    static void Update();

    static bool GetMouseButtonDown(bool checkUI);
    static bool GetMouseButton(bool checkUI);
    static bool GetMouseButtonUp(bool checkUI);
    static glm::vec2 GetMousePosition();
    static glm::vec2 GetPointerDelta();

    // Where the ray from the camera (absent: the main camera) through the pointer meets the plane;
    // (0, 0, 0) without a camera, for a ray parallel to the plane, or a plane behind the camera.
    static glm::vec3 GetWorldPosition(const engine::Plane& plane, engine::Camera* camera = nullptr);
    static glm::vec3 GetWorldPosition(float yHeight, engine::Camera* camera = nullptr);

    static bool IsPointerOverUI();
    static engine::Object* GetCurrentUIObject();
    static bool IsTouchingUIObject(const engine::Object* uiObject);

    static int GetTouchCount();
    static std::vector<glm::vec2> GetAllTouchPositions();
    static glm::vec2 GetTouchPosition(int index);
    static engine::TouchPhase GetTouchPhase(int index);
    static bool IsAnyTouchOverUI();
    static std::vector<engine::Object*> GetAllTouchedUIObjects();
    static bool IsTouchOverUI(int touchIndex);
    static glm::vec3 GetTouchWorldPosition(int touchIndex, const engine::Plane& plane,
                                           engine::Camera* camera = nullptr);
    static glm::vec3 GetTouchWorldPosition(int touchIndex, float yHeight, engine::Camera* camera = nullptr);
    static bool IsTouchSupported();

    // Projects any screen point; the shared rule of the world-position operations.
    static glm::vec3 ScreenToPlane(glm::vec2 screenPoint, const engine::Plane& plane, engine::Camera* camera);

    // Back to the process start state (tests).
    static void Reset();
};

}  // namespace Quillory
