/*
 * Converts between world and screen positions for a camera and finds the world's main camera. The
 * matrices come from the object's pose, the lens fields and the world's Screen service, and are
 * computed anew on each call. screenToWorldPoint() builds on screenPointToRay(), while main()
 * relies on the list that onEnable() and onDisable() maintain.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {

// The enabled cameras on active objects, kept by the cameras themselves, so that finding the main
// camera (asked many times a frame) does not walk every object of the world.
struct LiveCameras {
    // The pointers do not own the cameras, so a camera has to pass through onDisable() before it
    // is destroyed.
    std::vector<Camera*> cameras;
    static std::unique_ptr<LiveCameras> createDefault() { return std::make_unique<LiveCameras>(); }
};

}  // namespace

void Camera::onEnable() {
    world().services().get<LiveCameras>().cameras.push_back(this);
}

void Camera::onDisable() {
    if (LiveCameras* live = world().services().find<LiveCameras>())
        std::erase(live->cameras, this);
}

glm::vec2 Camera::screenSize() const {
    const Screen& s = world().services().get<Screen>();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

glm::mat4 Camera::viewMatrix() const {
    const glm::vec3 eye = object().position();
    return glm::lookAtLH(eye, eye + object().forward(), object().up());
}

glm::mat4 Camera::projectionMatrix() const {
    const glm::vec2 size = screenSize();
    // A screen without height, as when minimised, falls back to a square aspect instead of
    // dividing by zero.
    return projectionMatrix(size.y > 0 ? size.x / size.y : 1.0f);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    if (orthographic) {
        // orthographicSize is half the visible height: size 5 at aspect 2 shows 10 units up and 20
        // across.
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Ray Camera::screenPointToRay(glm::vec2 p) const {
    const glm::vec2 size = screenSize();
    const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    // Pixels map to -1..1 with y growing upwards: on an 800 by 600 screen, (400, 300) gives (0, 0)
    // and (0, 0) the bottom left corner.
    const glm::vec2 ndc = {p.x / size.x * 2.0f - 1.0f, p.y / size.y * 2.0f - 1.0f};
    glm::vec4 n = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 f = inv * glm::vec4(ndc, 1.0f, 1.0f);
    n /= n.w;
    f /= f.w;
    // The ray starts on the near plane, not at the eye.
    return Ray{glm::vec3(n), glm::normalize(glm::vec3(f - n))};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& w) const {
    const glm::vec2 size = screenSize();
    const glm::vec4 clip = projectionMatrix() * viewMatrix() * glm::vec4(w, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Depth is the world distance along the camera's forward axis, the same measure
    // screenToWorldPoint() takes as s.z, and not the nonlinear ndc.z.
    const float depth = glm::dot(w - object().position(), object().forward());
    return {(ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, depth};
}

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& s) const {
    const Ray r = screenPointToRay({s.x, s.y});
    const glm::vec3 fwd = object().forward();
    const float along = glm::dot(r.direction, fwd);
    const glm::vec3 eyeToOrigin = r.origin - object().position();
    // The depth counts from the eye but the ray starts at the near plane, so that part is
    // subtracted. At the screen centre with nearClip 0.3 and s.z 10, t is 9.7.
    const float t = along != 0.0f ? (s.z - glm::dot(eyeToOrigin, fwd)) / along : 0.0f;
    return r.at(t);
}

Camera* Camera::main(World& world) {
    const LiveCameras* live = world.services().find<LiveCameras>();
    if (!live)
        return nullptr;
    Camera* found = nullptr;
    int candidates = 0;
    for (Camera* c : live->cameras)
        if (c->isMain && c->isActiveAndEnabled()) {
            found = c;
            ++candidates;
        }
    // The list is in order of enabling, so with several main cameras the world's own order decides
    // instead.
    if (candidates <= 1)
        return found;
    for (Camera* c : world.findComponents<Camera>())
        if (c->isMain && c->isActiveAndEnabled())
            return c;
    return nullptr;
}

bool Camera::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    try {
        // A missing key keeps the current value. A mistyped one throws, and the fields read before
        // it stay changed.
        fieldOfView = p.value("fieldOfView", fieldOfView);
        nearClip = p.value("nearClip", nearClip);
        farClip = p.value("farClip", farClip);
        orthographic = p.value("orthographic", orthographic);
        orthographicSize = p.value("orthographicSize", orthographicSize);
        isMain = p.value("isMain", isMain);
    } catch (const nlohmann::ordered_json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace engine
