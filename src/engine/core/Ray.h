#pragma once
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 at(float t) const { return origin + direction * t; }
};

// A plane through `point` with unit normal `normal`.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 point{0.0f};

    // Distance along the ray to the plane: absent when the ray runs parallel to it (up to the
    // smallest representable float magnitudes) or the plane lies behind the origin (t <= 0).
    std::optional<float> intersect(const Ray& ray) const {
        const float k = glm::dot(ray.direction, normal);
        if (k > -1e-37f && k < 1e-37f)
            return std::nullopt;
        const float t = glm::dot(point - ray.origin, normal) / k;
        if (!(t > 0.0f))
            return std::nullopt;
        return t;
    }
};

}  // namespace engine
