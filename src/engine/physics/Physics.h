#pragma once
// Physics queries against the colliders of one world: the first collider along a ray, as a thin ray
// or as a sphere moving along it. Ties in distance go to the collider created first.
#include "engine/core/Ray.h"
#include "engine/physics/Collider.h"

namespace engine {

class World;

namespace physics {

std::optional<RaycastHit> raycast(World& world, const Ray& ray, float maxDistance);
std::optional<RaycastHit> sphereCast(World& world, const Ray& ray, float radius, float maxDistance);

}  // namespace physics
}  // namespace engine
