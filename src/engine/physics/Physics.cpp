/*
 * Finds the nearest collider along a ray by asking each active one for its distance; a raycast is
 * a sphere cast of radius 0.
 */
#include "engine/physics/Physics.h"

#include "engine/core/World.h"

namespace engine::physics {

namespace {
std::optional<RaycastHit> firstHit(World& world, const Ray& ray, float radius, float maxDistance) {
    std::optional<RaycastHit> best;
    for (Collider* c : world.findComponents<Collider>()) {
        if (!c->isActiveAndEnabled())
            continue;
        const auto t = c->cast(ray, radius);
        // A hit at exactly maxDistance still counts.
        if (!t || *t > maxDistance)
            continue;
        // The strict comparison keeps the earlier collider in findComponents() order when
        // distances are equal.
        if (!best || *t < best->distance)
            best = RaycastHit{c, *t, ray.at(*t)};
    }
    return best;
}
}  // namespace

std::optional<RaycastHit> raycast(World& world, const Ray& ray, float maxDistance) {
    return firstHit(world, ray, 0.0f, maxDistance);
}

std::optional<RaycastHit> sphereCast(World& world, const Ray& ray, float radius, float maxDistance) {
    return firstHit(world, ray, radius, maxDistance);
}

}  // namespace engine::physics
