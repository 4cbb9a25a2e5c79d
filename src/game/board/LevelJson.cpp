/*
 * Turns a level record into JSON and back, and loads one level's record from the resources.
 * Writing builds the value piece by piece with the small helper functions and cannot be refused.
 * Reading runs from Load through ReadText to Read, which hands the parsed value to a Reader; each
 * step adds its own checks, and the first failure ends the whole read. The Reader's methods return
 * true to go on and false to stop, so they chain with && and ||, while the one message about the
 * failure waits in the Reader until Read copies it out. Load is the step that logs; the others
 * hand the message back to their caller.
 */
#include "game/board/LevelJson.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/progress/ShippedLevels.h"

namespace Quillory {

using engine::Json;

namespace {

// --- Writing

// The shortest text that reads back as the same float, so 0.3f is stored as 0.3.
Json FloatValue(float v) {
    // A plain widening of 0.3f to double would be stored as 0.30000001192092896. Formatting the
    // float first gives "0.3", and parsing that text gives the double that prints as 0.3.
    return std::strtod(fmt::format("{}", v).c_str(), nullptr);
}

Json CoordValue(CellCoord c) {
    return Json{{"x", c.x}, {"y", c.y}};
}

Json ColorValue(const glm::vec4& c) {
    return Json::array({FloatValue(c.x), FloatValue(c.y), FloatValue(c.z), FloatValue(c.w)});
}

// Walks row by row, so a cell's flag lands at index x + y * width, the order Reader::Grid relies
// on. In a grid 3 wide, cell (2, 0) is at index 2 and cell (0, 1) at index 3.
Json GridValue(const GridData& g) {
    Json tiles = Json::array();
    for (std::int32_t y = 0; y < g.height; ++y)
        for (std::int32_t x = 0; x < g.width; ++x)
            tiles.push_back(g.IsEnabled(x, y));
    return Json{{"width", g.width}, {"height", g.height}, {"tiles", std::move(tiles)}};
}

// Each listed cell state gets its decayTime written whatever the state is, so reading the record
// back does not depend on the default that Reader::CellState picks for a missing one.
Json BlockValue(const BlockData& b) {
    Json positions = Json::array();
    for (CellCoord c : b.positions)
        positions.push_back(CoordValue(c));
    Json states = Json::array();
    for (const BlockCellState& s : b.cellStates)
        states.push_back(Json{{"position", CoordValue(s.position)},
                              {"state", ToString(s.state)},
                              {"decayTime", FloatValue(s.decayTime)}});
    return Json{{"blockID", b.blockID},
                {"color", ToString(b.color)},
                {"positions", std::move(positions)},
                {"cellStates", std::move(states)}};
}

// --- Reading

class Reader {
  public:
    // Copies the source name, so the view passed in need not outlive the constructor call.
    explicit Reader(std::string_view source) : source_(source) {}

    const std::string& error() const { return error_; }

    // Returns false without exception so that a check can end with "return Fail(...)". A later
    // call would overwrite the message, which is why callers stop at the first false.
    bool Fail(std::string_view field, std::string_view problem) {
        error_ = fmt::format("{}: field \"{}\": {}", source_, field, problem);
        return false;
    }

    // Paths grow as the reader descends: an empty path and "blocks" give "blocks", Element makes
    // it "blocks[2]", and a further Member gives "blocks[2].color". That is the text an error
    // shows.
    static std::string Member(std::string_view path, std::string_view key) {
        return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
    }
    static std::string Element(std::string_view path, std::size_t i) {
        return fmt::format("{}[{}]", path, i);
    }

    // Finds a member; absent and not an error when it is optional.
    bool Find(const Json& obj, std::string_view path, const char* key, bool required, const Json*& out) {
        // Cleared first, so a true result with a null out means an absent optional member. Callers
        // that pass required = false must test the pointer before using it; with required = true,
        // success guarantees it is set.
        out = nullptr;
        auto it = obj.find(key);
        if (it == obj.end())
            return required ? Fail(Member(path, key), "missing") : true;
        out = &*it;
        return true;
    }

    // Accepts whole numbers only: 3 passes, while 3.0 is a floating point value in JSON and is
    // refused. Both bounds are inclusive, and the defaults span the 32 bits that out can hold.
    bool Int(const Json& v, const std::string& field, std::int32_t& out, std::int64_t min = INT32_MIN,
             std::int64_t max = INT32_MAX) {
        if (!v.is_number_integer())
            return Fail(field, fmt::format("expected an integer, found {}", v.type_name()));
        // Unsigned values above INT64_MAX are caught before the signed conversion, which would
        // wrap them. 18446744073709551615 would turn into -1 and pass the default range.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return Fail(field, fmt::format("{} is out of range {}..{}", v.dump(), min, max));
        const auto n = v.get<std::int64_t>();
        if (n < min || n > max)
            return Fail(field, fmt::format("{} is out of range {}..{}", n, min, max));
        // Cannot lose digits as long as the caller's min and max lie within 32 bits, which holds
        // for the defaults and for the limits passed here.
        out = static_cast<std::int32_t>(n);
        return true;
    }

    // Integers are accepted as well as fractions, and both bounds are inclusive. The range is
    // tested on the double, before narrowing, so a max of the largest float keeps an oversized
    // number from reaching the cast.
    bool Float(const Json& v, const std::string& field, float& out, double min, double max) {
        if (!v.is_number())
            return Fail(field, fmt::format("expected a number, found {}", v.type_name()));
        const double d = v.get<double>();
        // The finite test is needed beside the comparisons, because a NaN compares false with both
        // bounds and would pass them.
        if (!std::isfinite(d) || d < min || d > max)
            return Fail(field, fmt::format("{} is out of range {}..{}", v.dump(), min, max));
        out = static_cast<float>(d);
        return true;
    }

    bool Object(const Json& v, const std::string& field) {
        return v.is_object() ? true : Fail(field, fmt::format("expected an object, found {}", v.type_name()));
    }
    bool Array(const Json& v, const std::string& field) {
        return v.is_array() ? true : Fail(field, fmt::format("expected an array, found {}", v.type_name()));
    }

    // Only the JSON type is checked here; parse decides which names and numbers are known and
    // returns an empty result for the rest. enumName serves the error text alone.
    template <class E, class Parse>
    bool Enum(const Json& v, const std::string& field, const char* enumName, Parse parse, E& out) {
        if (!v.is_string() && !v.is_number_integer())
            return Fail(field,
                        fmt::format("expected a {} name or number, found {}", enumName, v.type_name()));
        auto e = parse(v);
        if (!e)
            return Fail(field, fmt::format("unknown {} value {}", enumName, v.dump()));
        out = *e;
        return true;
    }

    // Both members are required and may be any 32-bit integers, negative ones included. No
    // comparison with the grid's size takes place at this level.
    bool Coord(const Json& v, const std::string& field, CellCoord& out) {
        const Json* m = nullptr;
        return Object(v, field) && Find(v, field, "x", true, m) && Int(*m, Member(field, "x"), out.x) &&
               Find(v, field, "y", true, m) && Int(*m, Member(field, "y"), out.y);
    }

    // Exactly four numbers from 0 to 1 are needed, so a colour given as 0..255 is refused, as is
    // one without alpha. A bad third component is reported as element [2] of the field.
    bool Color(const Json& v, const std::string& field, glm::vec4& out) {
        if (!Array(v, field))
            return false;
        if (v.size() != 4)
            return Fail(field, fmt::format("expected 4 components (r, g, b, a), found {}", v.size()));
        for (std::size_t i = 0; i < 4; ++i)
            if (!Float(v[i], Element(field, i), out[static_cast<glm::length_t>(i)], 0.0, 1.0))
                return false;
        return true;
    }

    // An explicit null is a valid value meaning no grid, and it clears whatever out held. This is
    // the counterpart of the null that LevelJson::Write stores for a level without a grid.
    bool Grid(const Json& v, const std::string& field, std::optional<GridData>& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        const Json* m = nullptr;
        std::int32_t w = 0, h = 0;
        if (!Object(v, field) || !Find(v, field, "width", true, m) ||
            !Int(*m, Member(field, "width"), w, GridData::MIN_SIZE, GridData::MAX_SIZE) ||
            !Find(v, field, "height", true, m) ||
            !Int(*m, Member(field, "height"), h, GridData::MIN_SIZE, GridData::MAX_SIZE) ||
            !Find(v, field, "tiles", true, m))
            return false;
        const std::string tilesField = Member(field, "tiles");
        if (!Array(*m, tilesField))
            return false;
        // Width and height have already passed their limits, so the product is that of two small
        // positive numbers. A 4 x 3 grid needs exactly 12 flags; a shorter or longer array is
        // refused instead of being padded or cut.
        const std::size_t expected = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (m->size() != expected)
            return Fail(tilesField,
                        fmt::format("{} flags for a {} x {} grid, expected {}", m->size(), w, h, expected));
        // Filled as a local and moved to out only once every flag has been accepted, so a bad flag
        // leaves the caller's grid as it was.
        GridData grid(w, h);
        for (std::size_t i = 0; i < expected; ++i) {
            const Json& flag = (*m)[i];
            if (!flag.is_boolean())
                return Fail(Element(tilesField, i),
                            fmt::format("expected a boolean, found {}", flag.type_name()));
            // Undoes index = x + y * w: with w = 4, index 6 gives x = 6 % 4 = 2 and y = 6 / 4 = 1.
            grid.SetEnabled(static_cast<std::int32_t>(i % static_cast<std::size_t>(w)),
                            static_cast<std::int32_t>(i / static_cast<std::size_t>(w)), flag.get<bool>());
        }
        out = std::move(grid);
        return true;
    }

    // The state has to be read before decayTime, because the default for a missing time depends on
    // it.
    bool CellState(const Json& v, const std::string& field, BlockCellState& out) {
        const Json* m = nullptr;
        if (!Object(v, field) || !Find(v, field, "position", true, m) ||
            !Coord(*m, Member(field, "position"), out.position) || !Find(v, field, "state", true, m) ||
            !Enum(*m, Member(field, "state"), "BlockState", ParseBlockState, out.state))
            return false;
        // 30 for a decaying cell and 0 for the other states. A decayTime present in the record
        // replaces this value for any state, not just Decay.
        out.decayTime = out.state == BlockState::Decay ? 30.0f : 0.0f;
        if (!Find(v, field, "decayTime", false, m))
            return false;
        return !m ||
               Float(*m, Member(field, "decayTime"), out.decayTime, 0.0, std::numeric_limits<float>::max());
    }

    // blockID, color and positions are required; cellStates may be left out, and then
    // out.cellStates stays as the caller passed it, which is empty for the fresh items List
    // creates.
    bool Block(const Json& v, const std::string& field, BlockData& out) {
        const Json* m = nullptr;
        if (!Object(v, field) || !Find(v, field, "blockID", true, m) ||
            !Int(*m, Member(field, "blockID"), out.blockID) || !Find(v, field, "color", true, m) ||
            !Enum(*m, Member(field, "color"), "PuzzleColor", ParsePuzzleColor, out.color) ||
            !Find(v, field, "positions", true, m))
            return false;
        if (!List(*m, Member(field, "positions"), out.positions,
                  [this](const Json& e, const std::string& f, CellCoord& c) { return Coord(e, f, c); }))
            return false;
        if (!Find(v, field, "cellStates", false, m))
            return false;
        return !m || List(*m, Member(field, "cellStates"), out.cellStates,
                          [this](const Json& e, const std::string& f, BlockCellState& s) {
                              return CellState(e, f, s);
                          });
    }

    bool Door(const Json& v, const std::string& field, DoorData& out) {
        const Json* m = nullptr;
        return Object(v, field) && Find(v, field, "position", true, m) &&
               Coord(*m, Member(field, "position"), out.position) && Find(v, field, "color", true, m) &&
               Enum(*m, Member(field, "color"), "PuzzleColor", ParsePuzzleColor, out.color);
    }

    bool PowerUp(const Json& v, const std::string& field, PowerUpData& out) {
        const Json* m = nullptr;
        return Object(v, field) && Find(v, field, "powerUpType", true, m) &&
               Enum(*m, Member(field, "powerUpType"), "PowerUpType", ParsePowerUpType, out.powerUpType) &&
               Find(v, field, "cost", true, m) && Int(*m, Member(field, "cost"), out.cost, 0) &&
               Find(v, field, "unlockLevel", true, m) &&
               Int(*m, Member(field, "unlockLevel"), out.unlockLevel, 0);
    }

    // Reads an array through readOne, which gets the element, its indexed path and a
    // value-initialised item. The old content of out is dropped first. After a failure out holds
    // the entries before the bad one; an empty array is accepted and gives an empty list.
    template <class T, class ReadOne>
    bool List(const Json& v, const std::string& field, std::vector<T>& out, ReadOne readOne) {
        if (!Array(v, field))
            return false;
        out.clear();
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            T item{};
            if (!readOne(v[i], Element(field, i), item))
                return false;
            out.push_back(std::move(item));
        }
        return true;
    }

    // Every member is optional, and one that is missing leaves the value already in out, which is
    // the default for a fresh LevelData.
    bool Probability(const Json& v, const std::string& field, StateProbabilityConfig& out) {
        if (!Object(v, field))
            return false;
        const Json* m = nullptr;
        // Each key is paired with the address of the field it fills, so one check serves all four
        // weights. They must be integers of 0 or more.
        for (auto [key, weight] :
             {std::pair{"noneWeight", &out.noneWeight}, std::pair{"frozenWeight", &out.frozenWeight},
              std::pair{"lockedWeight", &out.lockedWeight}, std::pair{"decayWeight", &out.decayWeight}})
            if (!Find(v, field, key, false, m) || (m && !Int(*m, Member(field, key), *weight, 0)))
                return false;
        const double maxTime = std::numeric_limits<float>::max();
        if (!Find(v, field, "minDecayTime", false, m) ||
            (m && !Float(*m, Member(field, "minDecayTime"), out.minDecayTime, 0.0, maxTime)))
            return false;
        if (!Find(v, field, "maxDecayTime", false, m) ||
            (m && !Float(*m, Member(field, "maxDecayTime"), out.maxDecayTime, 0.0, maxTime)))
            return false;
        // Compared after both have been read, so a record that gives only one of the two times is
        // held against the other's default. Equal times are allowed.
        if (out.maxDecayTime < out.minDecayTime)
            return Fail(Member(field, "maxDecayTime"),
                        fmt::format("{} is below minDecayTime {}", out.maxDecayTime, out.minDecayTime));
        return true;
    }

    // Reads the top level, where the path is empty and the field names in errors are therefore
    // bare. Members are optional here, so an empty object gets as far as the checks on the
    // defaults themselves. out should be a fresh LevelData, since absent members keep what it
    // holds.
    bool Level(const Json& v, LevelData& out) {
        if (!v.is_object())
            return Fail("(record)", fmt::format("expected an object, found {}", v.type_name()));
        const Json* m = nullptr;
        if (!Find(v, "", "levelNumber", false, m) || (m && !Int(*m, "levelNumber", out.levelNumber, 1)))
            return false;
        // Absent and null differ: without the member the default stays, while null removes the
        // grid.
        if (!Find(v, "", "gridData", false, m) || (m && !Grid(*m, "gridData", out.gridData)))
            return false;
        if (!Find(v, "", "blocks", false, m) ||
            (m && !List(*m, "blocks", out.blocks, [this](const Json& e, const std::string& f, BlockData& b) {
                 return Block(e, f, b);
             })))
            return false;
        if (!Find(v, "", "doors", false, m) ||
            (m && !List(*m, "doors", out.doors,
                        [this](const Json& e, const std::string& f, DoorData& d) { return Door(e, f, d); })))
            return false;
        if (!Find(v, "", "powerUps", false, m) ||
            (m &&
             !List(*m, "powerUps", out.powerUps,
                   [this](const Json& e, const std::string& f, PowerUpData& p) { return PowerUp(e, f, p); })))
            return false;
        if (!Find(v, "", "minCoinReward", false, m) || (m && !Int(*m, "minCoinReward", out.minCoinReward, 0)))
            return false;
        if (!Find(v, "", "maxCoinReward", false, m) || (m && !Int(*m, "maxCoinReward", out.maxCoinReward, 0)))
            return false;
        // Tested on the final values, whether read or default. A record that sets only
        // minCoinReward must keep it at or below the default maximum.
        if (out.maxCoinReward < out.minCoinReward)
            return Fail("maxCoinReward",
                        fmt::format("{} is below minCoinReward {}", out.maxCoinReward, out.minCoinReward));
        const double maxTime = std::numeric_limits<float>::max();
        if (!Find(v, "", "totalLevelTime", false, m) ||
            (m && !Float(*m, "totalLevelTime", out.totalLevelTime, 0.0, maxTime)))
            return false;
        // Float's lower bound includes 0, so zero needs its own test. Testing the stored float
        // also refuses a tiny positive number such as 1e-50, which narrows to 0.
        if (out.totalLevelTime <= 0.0f)
            return Fail("totalLevelTime", "must be above 0");
        for (auto [key, percent] : {std::pair{"oneStarPercent", &out.oneStarPercent},
                                    std::pair{"twoStarPercent", &out.twoStarPercent},
                                    std::pair{"threeStarPercent", &out.threeStarPercent}})
            if (!Find(v, "", key, false, m) || (m && !Float(*m, key, *percent, 0.0, 100.0)))
                return false;
        if (!Find(v, "", "backgroundTopColor", false, m) ||
            (m && !Color(*m, "backgroundTopColor", out.backgroundTopColor)))
            return false;
        if (!Find(v, "", "backgroundBottomColor", false, m) ||
            (m && !Color(*m, "backgroundBottomColor", out.backgroundBottomColor)))
            return false;
        if (!Find(v, "", "stateProbability", false, m) ||
            (m && !Probability(*m, "stateProbability", out.stateProbability)))
            return false;
        return true;
    }

  private:
    std::string source_;
    std::string error_;
};

}  // namespace

// Forwards to ShippedLevels, so that the name Load looks up and the one used there cannot drift
// apart.
std::string LevelJson::ResourceName(int levelNumber) {
    return ShippedLevels::ResourceName(levelNumber);
}

// Writes every member, including those equal to their defaults, so a stored record keeps its
// meaning if a default changes later. The values are not checked: a level outside the limits that
// Reader enforces is written all the same and refused on reading.
Json LevelJson::Write(const LevelData& level) {
    Json blocks = Json::array();
    for (const BlockData& b : level.blocks)
        blocks.push_back(BlockValue(b));
    Json doors = Json::array();
    for (const DoorData& d : level.doors)
        doors.push_back(Json{{"position", CoordValue(d.position)}, {"color", ToString(d.color)}});
    Json powerUps = Json::array();
    for (const PowerUpData& p : level.powerUps)
        powerUps.push_back(
            Json{{"powerUpType", ToString(p.powerUpType)}, {"cost", p.cost}, {"unlockLevel", p.unlockLevel}});
    const StateProbabilityConfig& sp = level.stateProbability;

    Json out;
    out["levelNumber"] = level.levelNumber;
    // The member is present even without a grid, because leaving it out would make the reader fall
    // back to the default.
    out["gridData"] = level.GridData() ? GridValue(*level.GridData()) : Json(nullptr);
    out["blocks"] = std::move(blocks);
    out["doors"] = std::move(doors);
    out["powerUps"] = std::move(powerUps);
    out["minCoinReward"] = level.minCoinReward;
    out["maxCoinReward"] = level.maxCoinReward;
    out["totalLevelTime"] = FloatValue(level.totalLevelTime);
    out["oneStarPercent"] = FloatValue(level.oneStarPercent);
    out["twoStarPercent"] = FloatValue(level.twoStarPercent);
    out["threeStarPercent"] = FloatValue(level.threeStarPercent);
    out["backgroundTopColor"] = ColorValue(level.backgroundTopColor);
    out["backgroundBottomColor"] = ColorValue(level.backgroundBottomColor);
    out["stateProbability"] = Json{{"noneWeight", sp.noneWeight},
                                   {"frozenWeight", sp.frozenWeight},
                                   {"lockedWeight", sp.lockedWeight},
                                   {"decayWeight", sp.decayWeight},
                                   {"minDecayTime", FloatValue(sp.minDecayTime)},
                                   {"maxDecayTime", FloatValue(sp.maxDecayTime)}};
    return out;
}

// Indents by two spaces and ends with a line break.
std::string LevelJson::WriteText(const LevelData& level) {
    return Write(level).dump(2) + "\n";
}

// On failure the half-filled level is dropped and error holds the message. On success error is
// emptied, so text from an earlier call does not linger.
std::optional<LevelData> LevelJson::Read(const Json& json, std::string_view source, std::string& error) {
    Reader reader(source);
    LevelData level;
    if (!reader.Level(json, level)) {
        error = reader.error();
        return std::nullopt;
    }
    error.clear();
    return level;
}

std::optional<LevelData> LevelJson::ReadText(std::string_view text, std::string_view source,
                                             std::string& error) {
    // Repeats the limit for text that did not come through Load, and for files whose size Load
    // could not learn. It stands before the parse, so oversized text is never parsed; a text of
    // exactly MaxTextBytes is still accepted.
    if (text.size() > MaxTextBytes) {
        error = fmt::format("{}: {} bytes, larger than the {} a level record may have", source, text.size(),
                            MaxTextBytes);
        return std::nullopt;
    }
    std::string why;
    const std::optional<Json> json = engine::parseJson(text, why);
    if (!json) {
        error = fmt::format("{}: malformed JSON: {}", source, why);
        return std::nullopt;
    }
    return Read(*json, source, error);
}

// A missing record is logged as a warning and a refused one as an error, yet both return an empty
// result, so a caller can tell them apart only in the log.
std::optional<LevelData> LevelJson::Load(const engine::Resources& resources, int levelNumber) {
    const std::string name = ResourceName(levelNumber);
    // The size is checked before the file is read, so a huge file costs nothing to refuse.
    if (auto file = resources.locate(name)) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(*file, ec);
        // When the size cannot be read, file_size sets ec and returns the largest possible value.
        // Without the test of ec that would count as a huge file; with it the load goes on, and
        // ReadText checks the length later.
        if (!ec && bytes > MaxTextBytes) {
            engine::log::error(
                "LevelJson: level record refused: {}: {} bytes, larger than the {} a level "
                "record may have",
                file->lexically_relative(resources.root()).generic_string(), bytes, MaxTextBytes);
            return std::nullopt;
        }
    }
    const std::optional<std::string> text = resources.text(name);
    if (!text) {
        engine::log::warning("LevelJson: no level record {}", name);
        return std::nullopt;
    }
    // Errors name the file relative to the resource root, with forward slashes, when it can be
    // located, and otherwise the resource name.
    std::string source = name;
    if (auto file = resources.locate(name))
        source = file->lexically_relative(resources.root()).generic_string();
    std::string error;
    auto level = ReadText(*text, source, error);
    if (!level)
        engine::log::error("LevelJson: level record refused: {}", error);
    return level;
}

}  // namespace Quillory
