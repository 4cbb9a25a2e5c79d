#pragma once
// The best star rating of one completed level, as kept in the player record.
#include <cstdint>

namespace Quillory {

struct StarData {
    std::int32_t Level = 1;
    std::int32_t Star = 1;  // 0 to 3

    StarData() = default;
    StarData(std::int32_t level, std::int32_t star) : Level(level), Star(star) {}

    bool operator==(const StarData&) const = default;
};

}  // namespace Quillory
