#include "engine/physics/Collider.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"

namespace engine {

namespace {

bool readVec3(const nlohmann::ordered_json& p, const char* key, glm::vec3& out, std::string& error) {
    if (!p.contains(key))
        return true;
    const auto& v = p[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        error = std::string("\"") + key + "\" must be an array of three numbers";
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// Ray against a sphere at the origin of radius r.
std::optional<float> raySphere(glm::vec3 o, glm::vec3 d, float r) {
    const float b = glm::dot(o, d);
    const float c = glm::dot(o, o) - r * r;
    if (c <= 0.0f)
        return 0.0f;  // starts inside
    const float disc = b * b - c;
    if (disc < 0.0f)
        return std::nullopt;
    const float t = -b - std::sqrt(disc);
    if (t < 0.0f)
        return std::nullopt;
    return t;
}

// Ray against an axis-aligned box centred at the origin with half extents h (slab test).
std::optional<float> rayBox(glm::vec3 o, glm::vec3 d, glm::vec3 h) {
    float tmin = 0.0f, tmax = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i])
                return std::nullopt;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return std::nullopt;
    }
    return tmin;
}

}  // namespace

std::optional<float> SphereCollider::cast(const Ray& ray, float castRadius) const {
    const glm::vec3 s = object().lossyScale();
    const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const glm::vec3 c = object().transformPoint(center);
    return raySphere(ray.origin - c, ray.direction, radius * scale + castRadius);
}

std::optional<float> BoxCollider::cast(const Ray& ray, float castRadius) const {
    // Work in the box's rotated frame at world scale, so distances stay world distances.
    const glm::quat inv = glm::inverse(object().rotation());
    const glm::vec3 c = object().transformPoint(center);
    const glm::vec3 half = glm::abs(size * object().lossyScale()) * 0.5f;
    const glm::vec3 o = inv * (ray.origin - c);
    const glm::vec3 d = inv * ray.direction;
    if (castRadius <= 0.0f)
        return rayBox(o, d, half);
    // The sphere touches the box where the ray meets the box grown by the radius with rounded edges
    // and corners. The grown square box bounds that shape: enter it, then march by the exact distance
    // to the box until the sphere touches.
    const auto enter = rayBox(o, d, half + glm::vec3(castRadius));
    if (!enter)
        return std::nullopt;
    const auto exitAt = rayBox(o + d * 1e4f, -d, half + glm::vec3(castRadius));
    const float leave = exitAt ? 1e4f - *exitAt : *enter;
    float t = *enter;
    for (int i = 0; i < 128 && t <= leave + 1e-4f; ++i) {
        const glm::vec3 p = o + d * t;
        const glm::vec3 outside = glm::max(glm::abs(p) - half, glm::vec3(0.0f));
        const float gap = glm::length(outside) - castRadius;
        if (gap <= 1e-5f)
            return t;
        t += gap;
    }
    return std::nullopt;
}

bool SphereCollider::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    if (!readVec3(p, "center", center, error))
        return false;
    if (p.contains("radius")) {
        if (!p["radius"].is_number()) {
            error = "\"radius\" must be a number";
            return false;
        }
        radius = p["radius"].get<float>();
    }
    return true;
}

bool BoxCollider::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    return readVec3(p, "center", center, error) && readVec3(p, "size", size, error);
}

namespace {
const bool registered = [] {
    ComponentRegistry::add<SphereCollider>("SphereCollider");
    ComponentRegistry::add<BoxCollider>("BoxCollider");
    return true;
}();
}  // namespace

}  // namespace engine
