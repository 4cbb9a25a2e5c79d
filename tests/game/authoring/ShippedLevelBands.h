#pragma once
// The shipped levels in bands of fifty, as the README's table groups them, for the tests that check
// every level: as many levels as the packaged resources hold, one test per band, so the suite grows
// with the levels shipped and ctest runs the bands side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "game/progress/ShippedLevels.h"

namespace Quillory::testing {

struct LevelBand {
    int first, last;
};

inline constexpr int kLevelBandSize = 50;

inline const engine::Resources& PackagedResources() {
    static const engine::Resources resources(engine::Resources::packagedRoot());
    return resources;
}

inline int ShippedLevelCount() {
    static const int count = ShippedLevels::Count(PackagedResources());
    return count;
}

inline std::vector<LevelBand> ShippedLevelBands() {
    std::vector<LevelBand> bands;
    for (int first = 1; first <= ShippedLevelCount(); first += kLevelBandSize)
        bands.push_back({first, std::min(first + kLevelBandSize - 1, ShippedLevelCount())});
    return bands;
}

// "Levels_1_to_50".
inline std::string LevelBandName(const ::testing::TestParamInfo<LevelBand>& param) {
    return "Levels_" + std::to_string(param.param.first) + "_to_" + std::to_string(param.param.last);
}

}  // namespace Quillory::testing
