/*
 * Builds level resource names and finds the level count by probing which of those names exist.
 */
#include "game/progress/ShippedLevels.h"

#include <fmt/format.h>

#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace Quillory {

std::string ShippedLevels::ResourceName(std::int32_t levelNumber) {
    return fmt::format("Levels/Level_{}", levelNumber);
}

std::int32_t ShippedLevels::Count(const engine::Resources& resources) {
    auto has = [&resources](std::int32_t n) { return resources.exists(ResourceName(n)); };
    if (!has(1))
        return 0;
    // Doubling finds a missing level above the last present one, halving then closes in on the edge.
    std::int32_t present = 1;
    std::int32_t missing = 2;
    while (has(missing)) {
        present = missing;
        // The next doubling, from 2^30, would overflow a 32-bit integer.
        if (missing > (1 << 29))
            return present;
        missing *= 2;
    }
    // `present` exists and `missing` does not, throughout. With 5 levels the doubling ends at 4
    // and 8; then 6 is missing, 5 is present, and the gap of 1 ends the search.
    while (missing - present > 1) {
        const std::int32_t mid = present + (missing - present) / 2;
        (has(mid) ? present : missing) = mid;
    }
    return present;
}

std::int32_t ShippedLevels::Current() {
    if (engine::World* world = engine::World::current())
        return Count(world->resources());
    return Count(engine::Resources(engine::Resources::packagedRoot()));
}

}  // namespace Quillory
