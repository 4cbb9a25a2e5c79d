/*
 * Converts the player record to and from its JSON text and limits its values to what the game can
 * use. Reading runs from FromText through FromJson to the Read helpers and stops at the first
 * member of the wrong type; ToText writes the stored text and ToJson gives the same content as a
 * tree. Type checks and range checks are separate steps: FromJson accepts a level of 5,000, and
 * the caller has to run ClampToRanges afterwards, as PlayerDataHandler does. The member names
 * occur in ToJson, ToText and FromJson, so these three have to change together.
 */
#include "game/progress/PlayerData.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "engine/core/JsonText.h"

namespace Quillory {

namespace {

// Volumes are float32; written through their shortest decimal form so 0.4f is stored as 0.4 and not
// as the digits of its double widening.
double ForJson(float value) {
    const std::string digits = fmt::format("{}", value);
    // strtod rather than from_chars: the browser build's standard library has no floating-point
    // from_chars. The game runs in the "C" locale, so the decimal point is a dot for both.
    return std::strtod(digits.c_str(), nullptr);
}

// Each reader leaves `out` untouched for an absent or null member and returns false, with `error`
// set, for a member of the wrong type.
bool Present(const engine::Json& obj, const char* name) {
    // The readers index a const object, which is undefined for an absent key, so this check has to
    // come before their obj[name].
    auto it = obj.find(name);
    return it != obj.end() && !it->is_null();
}

bool ReadInt(const engine::Json& obj, const char* name, std::int32_t& out, std::string& error) {
    if (!Present(obj, name))
        return true;
    const engine::Json& v = obj[name];
    // True for signed and unsigned integers alike. The parser stores a non-negative number as
    // unsigned, so 3000000000 takes the first branch, exceeds 2147483647 and falls through to the
    // error at the end; -5 takes the signed branch.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                out = static_cast<std::int32_t>(u);
                return true;
            }
        } else {
            const auto s = v.get<std::int64_t>();
            if (s >= std::numeric_limits<std::int32_t>::min() &&
                s <= std::numeric_limits<std::int32_t>::max()) {
                out = static_cast<std::int32_t>(s);
                return true;
            }
        }
    } else if (v.is_number_float()) {
        // Other writers may store a whole number as a real (37.0); only a fraction is damage.
        const double d = v.get<double>();
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined. 37.5 fails the trunc comparison, and so does NaN, which equals
        // nothing.
        if (std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
            d <= std::numeric_limits<std::int32_t>::max()) {
            out = static_cast<std::int32_t>(d);
            return true;
        }
    }
    error = fmt::format("member {} must be a 32-bit integer, found {}", name, v.dump());
    return false;
}

bool ReadFloat(const engine::Json& obj, const char* name, float& out, std::string& error) {
    if (!Present(obj, name))
        return true;
    const engine::Json& v = obj[name];
    // Integers pass as well, so a volume stored as 1 is read as 1.0f. The range is left to
    // ClampToRanges.
    if (!v.is_number()) {
        error = fmt::format("member {} must be a number, found {}", name, v.dump());
        return false;
    }
    out = static_cast<float>(v.get<double>());
    return true;
}

bool ReadString(const engine::Json& obj, const char* name, std::string& out, std::string& error) {
    if (!Present(obj, name))
        return true;
    const engine::Json& v = obj[name];
    if (!v.is_string()) {
        error = fmt::format("member {} must be a string, found {}", name, v.dump());
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool ReadStars(const engine::Json& obj, std::vector<StarData>& out, std::string& error) {
    if (!Present(obj, "ListStarData"))
        return true;
    const engine::Json& v = obj["ListStarData"];
    if (!v.is_array()) {
        error = "member ListStarData must be an array";
        return false;
    }
    // Filled apart from `out` and moved over only at the end, so a bad entry halfway leaves the
    // caller's list as it was.
    std::vector<StarData> stars;
    stars.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const engine::Json& e = v[i];
        if (!e.is_object()) {
            error = fmt::format("member ListStarData[{}] must be an object", i);
            return false;
        }
        StarData star;
        // An entry without Level or Star is accepted and keeps what a default StarData holds for
        // it; a null entry is refused by the object check above.
        if (!ReadInt(e, "Level", star.Level, error) || !ReadInt(e, "Star", star.Star, error)) {
            // The inner message names only the member, so the index is put in front:
            // "ListStarData[2]: member Level must be ...".
            error = fmt::format("ListStarData[{}]: {}", i, error);
            return false;
        }
        stars.push_back(star);
    }
    out = std::move(stars);
    return true;
}

bool ReadProducts(const engine::Json& obj, std::vector<std::string>& out, std::string& error) {
    if (!Present(obj, "ListPurchasedProduct"))
        return true;
    const engine::Json& v = obj["ListPurchasedProduct"];
    if (!v.is_array()) {
        error = "member ListPurchasedProduct must be an array";
        return false;
    }
    std::vector<std::string> ids;
    ids.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A null element is refused here, unlike a null member, which counts as absent. Duplicate
        // ids are kept as they are.
        if (!v[i].is_string()) {
            error = fmt::format("member ListPurchasedProduct[{}] must be a string", i);
            return false;
        }
        ids.push_back(v[i].get<std::string>());
    }
    out = std::move(ids);
    return true;
}

}  // namespace

engine::Json PlayerData::ToJson() const {
    engine::Json stars = engine::Json::array();
    for (const StarData& s : ListStarData) {
        engine::Json e = engine::Json::object();
        e["Level"] = s.Level;
        e["Star"] = s.Star;
        stars.push_back(std::move(e));
    }
    // The assignments follow the declaration order of the fields, which is also the order ToText
    // writes by hand.
    engine::Json j = engine::Json::object();
    j["RemoveAds"] = RemoveAds;
    j["CurrentLevel"] = CurrentLevel;
    j["TargetLevel"] = TargetLevel;
    j["TotalCoins"] = TotalCoins;
    j["SoundValue"] = ForJson(SoundValue);
    j["MusicValue"] = ForJson(MusicValue);
    j["WatchedTutorial"] = WatchedTutorial;
    j["CurrentRewardIndex"] = CurrentRewardIndex;
    j["UserName"] = UserName;
    j["TimeOfLastReward"] = TimeOfLastReward;
    j["ListStarData"] = std::move(stars);
    j["ListPurchasedProduct"] = ListPurchasedProduct;
    j["SawCount"] = SawCount;
    j["HammerCount"] = HammerCount;
    j["KeyCount"] = KeyCount;
    j["CoolerCount"] = CoolerCount;
    j["MagnetCount"] = MagnetCount;
    return j;
}

std::string PlayerData::ToText(bool* exact) const {
    if (exact)
        *exact = true;
    // Written directly (the same text as dumping ToJson()), since every update writes the whole
    // record and a record with many levels is costly to build as a JSON tree first.
    std::string out;
    // Only an estimate to avoid regrowing the string: {"Level":12,"Star":3} and its comma take 22
    // characters. Longer content still fits, since the string grows when needed.
    out.reserve(320 + ListStarData.size() * 24 + ListPurchasedProduct.size() * 24);
    auto text = [&out, exact](const std::string& s) {
        try {
            // dump() adds the quotes and escapes. It throws before anything is appended to `out`,
            // so the second attempt does not leave half a string behind.
            out += engine::Json(s).dump();
        } catch (const engine::Json::exception&) {
            // Invalid UTF-8 in a name must not make the whole record unwritable.
            out += engine::Json(s).dump(-1, ' ', false, engine::Json::error_handler_t::replace);
            if (exact)
                *exact = false;
        }
    };
    // Goes through the JSON library so that the digits match those of a dumped ToJson().
    auto number = [&out](double v) { out += engine::Json(v).dump(); };
    // Doubled braces are how fmt writes a literal brace, so this begins {"RemoveAds":0 for a new
    // record. The commas between members are part of these literals; a member added here needs its
    // own.
    fmt::format_to(std::back_inserter(out),
                   R"({{"RemoveAds":{},"CurrentLevel":{},"TargetLevel":{},"TotalCoins":{},)", RemoveAds,
                   CurrentLevel, TargetLevel, TotalCoins);
    out += R"("SoundValue":)";
    number(ForJson(SoundValue));
    out += R"(,"MusicValue":)";
    number(ForJson(MusicValue));
    fmt::format_to(std::back_inserter(out), R"(,"WatchedTutorial":{},"CurrentRewardIndex":{},"UserName":)",
                   WatchedTutorial, CurrentRewardIndex);
    text(UserName);
    out += R"(,"TimeOfLastReward":)";
    text(TimeOfLastReward);
    out += R"(,"ListStarData":[)";
    for (std::size_t i = 0; i < ListStarData.size(); ++i)
        fmt::format_to(std::back_inserter(out), R"({}{{"Level":{},"Star":{}}})", i ? "," : "",
                       ListStarData[i].Level, ListStarData[i].Star);
    out += R"(],"ListPurchasedProduct":[)";
    for (std::size_t i = 0; i < ListPurchasedProduct.size(); ++i) {
        if (i)
            out += ',';
        text(ListPurchasedProduct[i]);
    }
    fmt::format_to(std::back_inserter(out),
                   R"(],"SawCount":{},"HammerCount":{},"KeyCount":{},"CoolerCount":{},"MagnetCount":{}}})",
                   SawCount, HammerCount, KeyCount, CoolerCount, MagnetCount);
    return out;
}

std::optional<PlayerData> PlayerData::FromJson(const engine::Json& json, std::string& error) {
    if (!json.is_object()) {
        error = fmt::format("the record must be a JSON object, found {}", json.type_name());
        return std::nullopt;
    }
    // Starts from the record defaults, and the readers skip absent members. {"CurrentLevel":7}
    // therefore gives level 7 with 500 coins and no tools, not the one of each tool that a
    // first-run record has.
    PlayerData d;
    // The && chain ends at the first failure, so `error` describes that member and is not
    // overwritten by later ones. The partly filled record is then thrown away as a whole.
    const bool ok =
        ReadInt(json, "RemoveAds", d.RemoveAds, error) &&
        ReadInt(json, "CurrentLevel", d.CurrentLevel, error) &&
        ReadInt(json, "TargetLevel", d.TargetLevel, error) &&
        ReadInt(json, "TotalCoins", d.TotalCoins, error) &&
        ReadFloat(json, "SoundValue", d.SoundValue, error) &&
        ReadFloat(json, "MusicValue", d.MusicValue, error) &&
        ReadInt(json, "WatchedTutorial", d.WatchedTutorial, error) &&
        ReadInt(json, "CurrentRewardIndex", d.CurrentRewardIndex, error) &&
        ReadString(json, "UserName", d.UserName, error) &&
        ReadString(json, "TimeOfLastReward", d.TimeOfLastReward, error) &&
        ReadStars(json, d.ListStarData, error) && ReadProducts(json, d.ListPurchasedProduct, error) &&
        ReadInt(json, "SawCount", d.SawCount, error) && ReadInt(json, "HammerCount", d.HammerCount, error) &&
        ReadInt(json, "KeyCount", d.KeyCount, error) && ReadInt(json, "CoolerCount", d.CoolerCount, error) &&
        ReadInt(json, "MagnetCount", d.MagnetCount, error);
    if (!ok)
        return std::nullopt;
    return d;
}

std::vector<std::string> PlayerData::ClampToRanges(std::int32_t lastShippedLevel) {
    std::vector<std::string> changes;
    auto clamp = [&changes](const char* name, std::int32_t& v, std::int32_t lo, std::int32_t hi) {
        // With 40 shipped levels, a CurrentLevel of 57 becomes 41 and is reported as
        // "CurrentLevel: 57 -> 41". lastShippedLevel must be at least 0, or the lower bound would
        // exceed the upper one.
        const std::int32_t c = std::clamp(v, lo, hi);
        if (c != v)
            changes.push_back(fmt::format("{}: {} -> {}", name, v, c));
        v = c;
    };
    auto clampVolume = [&changes](const char* name, float& v) {
        // NaN compares false both ways and becomes full volume, the record default.
        const float c = v >= 0.0f ? std::min(v, 1.0f) : (v < 0.0f ? 0.0f : 1.0f);
        if (c != v || v != v)
            changes.push_back(fmt::format("{}: {} -> {}", name, v, c));
        v = c;
    };
    clamp("CurrentLevel", CurrentLevel, 1, lastShippedLevel + 1);
    clamp("TargetLevel", TargetLevel, 1, lastShippedLevel + 1);
    clamp("TotalCoins", TotalCoins, 0, MaxCoins);
    // There is no upper limit, but negative values must go: PlayerDataHandler uses a negative
    // cached index, like a negative cached coin total, to mean "not loaded".
    clamp("CurrentRewardIndex", CurrentRewardIndex, 0, std::numeric_limits<std::int32_t>::max());
    clamp("SawCount", SawCount, 0, MaxToolCount);
    clamp("HammerCount", HammerCount, 0, MaxToolCount);
    clamp("KeyCount", KeyCount, 0, MaxToolCount);
    clamp("CoolerCount", CoolerCount, 0, MaxToolCount);
    clamp("MagnetCount", MagnetCount, 0, MaxToolCount);
    clampVolume("SoundValue", SoundValue);
    clampVolume("MusicValue", MusicValue);
    // Star entries stop at the last shipped level itself, one lower than the limit for
    // CurrentLevel. Dropping comes before the star clamp below, so a removed entry is reported
    // once and not also for its stars.
    std::erase_if(ListStarData, [&changes, lastShippedLevel](const StarData& s) {
        if (s.Level >= 1 && s.Level <= lastShippedLevel)
            return false;
        changes.push_back(fmt::format("ListStarData: level {} is not on the map, dropped", s.Level));
        return true;
    });
    for (StarData& s : ListStarData)
        clamp("ListStarData.Star", s.Star, 0, MaxStars);
    return changes;
}

std::optional<PlayerData> PlayerData::FromText(std::string_view text, std::string& error) {
    std::string why;
    const std::optional<engine::Json> json = engine::parseJson(text, why);
    if (!json) {
        // Only a syntax error gets this prefix; a message from FromJson is passed on unchanged, so
        // the two kinds of damage can be told apart in the log.
        error = fmt::format("not valid JSON: {}", why);
        return std::nullopt;
    }
    return FromJson(*json, error);
}

}  // namespace Quillory
