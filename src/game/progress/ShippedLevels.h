#pragma once
// How many levels the game ships: levels are the resources "Levels/Level_1", "Levels/Level_2", ...
// without a gap (the level tool refuses a gap), so the count is the last n whose record exists. The
// map, home's badge, the end-of-game view, the command line and the player record's ranges all
// follow it, so shipping more levels is adding their files.
#include <cstdint>
#include <string>

namespace engine {
class Resources;
}

namespace Quillory {

class ShippedLevels {
  public:
    ShippedLevels() = delete;

    // "Levels/Level_" followed by the number in decimal.
    static std::string ResourceName(std::int32_t levelNumber);
    // The number of levels in `resources` (0 when level 1 is missing). Looks up about 2 log2(n)
    // names, not every file.
    static std::int32_t Count(const engine::Resources& resources);
    // Count() of the current world's resources, or of the packaged resources when there is no world.
    static std::int32_t Current();
};

}  // namespace Quillory
