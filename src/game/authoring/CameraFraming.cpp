#include "game/authoring/CameraFraming.h"

#include <cmath>
#include <initializer_list>

#include <glm/geometric.hpp>

namespace Quillory {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;

struct Basis {
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up;
    glm::vec3 forward;
};

Basis CameraBasis() {
    const float p = CameraFraming::kPitchDegrees * kRadians;
    return {{1.0f, 0.0f, 0.0f}, {0.0f, std::cos(p), std::sin(p)}, {0.0f, -std::sin(p), std::cos(p)}};
}

// Normalised device coordinates (-1..1) of a world point; z <= 0 means behind the camera.
glm::vec3 Ndc(const glm::vec3& cam, const glm::vec3& p) {
    const Basis b = CameraBasis();
    const glm::vec3 v = p - cam;
    const float z = glm::dot(v, b.forward);
    const float t = std::tan(CameraFraming::kFieldOfViewDegrees * kRadians / 2.0f);
    const float aspect = CameraFraming::kScreenWidth / CameraFraming::kScreenHeight;
    return {glm::dot(v, b.right) / (z * t * aspect), glm::dot(v, b.up) / (z * t), z};
}

// Where the play scene puts the camera of a placement at (0, y, z).
glm::vec3 Lifted(const glm::vec3& cam) {
    const CameraConfig row = PlayCamera::Lifted({0, cam.y, cam.z});
    return {cam.x, row.camYPos, row.camZPos};
}

bool Fits(const glm::vec3& placement, float halfW, float halfH) {
    const glm::vec3 cam = Lifted(placement);
    const float top = 1.0f - 2.0f * CameraFraming::kTopBar;
    const float bottom = -1.0f + 2.0f * CameraFraming::kBottomBar;
    const float side = 1.0f - 2.0f * CameraFraming::kSideMargin;
    for (float x : {-halfW, halfW})
        for (float z : {-halfH, halfH}) {
            const glm::vec3 n = Ndc(cam, {x, 0.0f, z});
            if (n.z <= 0.1f || std::abs(n.x) > side || n.y > top || n.y < bottom)
                return false;
        }
    return true;
}

}  // namespace

CameraFraming::Placement CameraFraming::Frame(std::int32_t width, std::int32_t height) {
    // The board's outline plus the tile borders and the door frames around it.
    const float halfW = static_cast<float>(width) / 2.0f + 0.3f;
    const float halfH = static_cast<float>(height) / 2.0f + 0.3f;
    const Basis b = CameraBasis();
    Placement best{0.0f, 0.0f};
    float bestDistance = 1e9f;
    // The camera looks at a point on the board's axis; the usable band is not centred on the screen,
    // so the aim point slides along z to find the nearest camera that still frames everything.
    for (float aim = -3.0f; aim <= 3.0f; aim += 0.02f) {
        float lo = 0.5f, hi = 200.0f;
        const glm::vec3 target{0.0f, 0.0f, aim};
        if (!Fits(target - hi * b.forward, halfW, halfH))
            continue;
        for (int i = 0; i < 60; ++i) {
            const float mid = (lo + hi) / 2.0f;
            (Fits(target - mid * b.forward, halfW, halfH) ? hi : lo) = mid;
        }
        if (hi < bestDistance) {
            bestDistance = hi;
            const glm::vec3 cam = target - hi * b.forward;
            best = {cam.y, cam.z};
        }
    }
    best.camYPos = std::round(best.camYPos * 100.0f) / 100.0f;
    best.camZPos = std::round(best.camZPos * 100.0f) / 100.0f;
    return best;
}

glm::vec2 CameraFraming::ToScreen(const Placement& camera, const glm::vec3& world) {
    const glm::vec3 n = Ndc(Lifted({0.0f, camera.camYPos, camera.camZPos}), world);
    return {n.x * kScreenWidth / 2.0f, n.y * kScreenHeight / 2.0f};
}

}  // namespace Quillory
