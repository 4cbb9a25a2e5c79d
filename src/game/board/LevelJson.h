#pragma once
// Level records as JSON resources, one file per level at Levels/Level_<n>.json.
//
// The members, in this order: "levelNumber", "gridData" ({"width", "height", "tiles": booleans at
// x + y * width} or null), "blocks" ([{"blockID", "color", "positions": [{"x", "y"}],
// "cellStates": [{"position", "state", "decayTime"}]}]), "doors" ([{"position", "color"}]),
// "powerUps" ([{"powerUpType", "cost", "unlockLevel"}]), "minCoinReward", "maxCoinReward",
// "totalLevelTime", "oneStarPercent", "twoStarPercent", "threeStarPercent", "backgroundTopColor",
// "backgroundBottomColor" ([r, g, b, a]), "stateProbability" ({"noneWeight", "frozenWeight",
// "lockedWeight", "decayWeight", "minDecayTime", "maxDecayTime"}). Enumerations are written by name;
// their stored numbers are read too. A missing top-level or "stateProbability" member keeps its
// default, as does a missing "decayTime"; every other member of an entry is required. Unknown
// members are ignored.
//
// A record that is malformed, has a member of the wrong type, an unknown enumeration value, a flag
// array that does not match the grid's size or a value out of range is refused as a whole: the
// error names the file and the member, and no record comes back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Resources.h"
#include "game/board/LevelData.h"

namespace Quillory {

class LevelJson {
  public:
    // The largest level record read, in bytes: the biggest board with every cell in a piece is
    // well under it; a larger file is refused before it is read.
    static constexpr std::size_t MaxTextBytes = 256 * 1024;

    // "Levels/Level_" followed by the number in decimal.
    static std::string ResourceName(int levelNumber);

    static engine::Json Write(const LevelData& level);
    static std::string WriteText(const LevelData& level);

    // `source` names the file in errors.
    static std::optional<LevelData> Read(const engine::Json& json, std::string_view source,
                                         std::string& error);
    static std::optional<LevelData> ReadText(std::string_view text, std::string_view source,
                                             std::string& error);

    // The record of level n from the resources; absent when it is missing or refused (refusals are
    // logged as errors naming the file and the member).
    static std::optional<LevelData> Load(const engine::Resources& resources, int levelNumber);
};

}  // namespace Quillory
