#pragma once
// Shapes on objects that the physics queries can hit. A collider follows its object's position,
// rotation and scale; it takes part only while its object is active and the component is enabled.
#include <glm/vec3.hpp>

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Ray.h"

namespace engine {

struct RaycastHit {
    class Collider* collider = nullptr;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
};

class Collider : public Component {
  public:
    // Distance along the ray (direction of unit length) at which a sphere of `radius` moving along it
    // first touches this shape; radius 0 is a plain ray. Absent when it misses or the hit is behind
    // the origin. A shape that already contains the sphere's start is hit at distance 0.
    virtual std::optional<float> cast(const Ray& ray, float radius) const = 0;
};

class SphereCollider : public Collider {
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    std::optional<float> cast(const Ray& ray, float castRadius) const override;
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;
};

// A box; a cast with a radius is exact (the sphere meets the box's faces, edges or corners).
class BoxCollider : public Collider {
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    std::optional<float> cast(const Ray& ray, float castRadius) const override;
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;
};

}  // namespace engine
