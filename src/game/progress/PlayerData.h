#pragma once
// The player's whole local progress and settings: one plain record, stored as one compact JSON object
// whose members carry the field names in declaration order (see PlayerDataHandler for the store).
//
// Reading is tolerant of age and strict about damage: a member that is absent (or null) reads as the
// record default and a member this version does not know is ignored, but a text that is not JSON, not
// an object, or has a member of the wrong type is refused with a reason, so the caller can keep it
// aside instead of overwriting progress it failed to understand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/progress/StarData.h"

namespace Quillory {

struct PlayerData {
    // The ranges a record's values are kept in when it is read (an edited or damaged record must not
    // put the player past the map or overflow the HUD): levels 1..the last shipped level + 1 (the
    // level after the last is where a finished map stands; see ShippedLevels), coins 0..MaxCoins,
    // each tool 0..MaxToolCount, stars 0..3 for levels of the map, volumes 0..1.
    static constexpr std::int32_t MaxCoins = 99'999'999;
    static constexpr std::int32_t MaxToolCount = 9'999;
    static constexpr std::int32_t MaxStars = 3;

    std::int32_t RemoveAds = 0;  // 1 means removed; reserved, no feature sets or reads it
    std::int32_t CurrentLevel = 1;
    std::int32_t TargetLevel = 1;
    std::int32_t TotalCoins = 500;
    float SoundValue = 1.0f;
    float MusicValue = 1.0f;
    std::int32_t WatchedTutorial = 0;
    std::int32_t CurrentRewardIndex = 0;  // reserved
    std::string UserName;                 // reserved
    std::string TimeOfLastReward;         // reserved
    std::vector<StarData> ListStarData;   // one entry per completed level, in order of first completion
    std::vector<std::string> ListPurchasedProduct;
    std::int32_t SawCount = 0;
    std::int32_t HammerCount = 0;
    std::int32_t KeyCount = 0;
    std::int32_t CoolerCount = 0;
    std::int32_t MagnetCount = 0;

    bool operator==(const PlayerData&) const = default;

    engine::Json ToJson() const;
    // The stored form: ToJson() without any whitespace. Text that is not UTF-8 is written with
    // replacement characters; `exact` (when given) tells whether the text reads back as this record.
    std::string ToText(bool* exact = nullptr) const;
    // Absent with `error` naming what was wrong when the JSON cannot be read as a record.
    static std::optional<PlayerData> FromJson(const engine::Json& json, std::string& error);
    static std::optional<PlayerData> FromText(std::string_view text, std::string& error);

    // Brings every value into its range; returns one "member: old -> new" line per change (a star
    // entry of a level outside the map is dropped).
    std::vector<std::string> ClampToRanges(std::int32_t lastShippedLevel);
};

}  // namespace Quillory
