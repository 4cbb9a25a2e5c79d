/*
 * Converts a LevelSolution to JSON and back. Write emits the totals and one object per step, with
 * members that depend on whether the step is a drop or a tool use. Read checks the same layout
 * member by member through Get and stops at the first problem, leaving a message that says where
 * it was found. The two must change together, since a member Write drops or renames makes Read
 * refuse the record.
 */
#include "game/authoring/LevelSolution.h"

#include <cmath>

#include <fmt/format.h>

#include <type_traits>

#include "engine/core/JsonText.h"

#include "game/board/PuzzleEnumNames.h"

namespace Quillory {

using engine::Json;

// The seconds are rounded to two decimals here, so 12.3456 is stored as 12.35 and a value read
// back can differ slightly from the solver's.
engine::Json LevelSolution::Write(const LevelSolution& solution) {
    Json steps = Json::array();
    for (const SolutionStep& step : solution.steps) {
        Json s;
        // Drops carry a path and tool steps a tool name; Read asks for those two members by kind
        // and for the others in both.
        if (step.kind == SolutionStep::Kind::Drop) {
            s["kind"] = "drop";
            s["blockID"] = step.blockID;
            s["cell"] = Json{{"x", step.cell.x}, {"y", step.cell.y}};
            s["path"] = step.path;
        } else {
            s["kind"] = "tool";
            s["tool"] = ToString(step.tool);
            s["blockID"] = step.blockID;
            s["cell"] = Json{{"x", step.cell.x}, {"y", step.cell.y}};
        }
        s["exits"] = step.exits;
        steps.push_back(std::move(s));
    }
    return Json{{"levelNumber", solution.levelNumber},
                {"drops", solution.drops},
                {"toolUses", solution.toolUses},
                {"coins", solution.coins},
                {"seconds", std::round(solution.seconds * 100.0f) / 100.0f},
                {"statesExplored", solution.statesExplored},
                {"steps", std::move(steps)}};
}

namespace {

// Copies one member into out and returns true, or fills error and returns false with out
// untouched, so calls can be chained with || and stop at the first failure.
template <typename T>
bool Get(const Json& obj, const char* key, std::string_view path, T& out, std::string& error) {
    const auto it = obj.find(key);
    if (it == obj.end()) {
        error = fmt::format("{}: missing member \"{}\"", path, key);
        return false;
    }
    try {
        // bool counts as integral in C++, so it is excluded here and goes through get, which
        // throws on a mismatch.
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // A real such as 1e10 in a whole-number member is refused, not cast.
            const std::optional<T> n = engine::jsonInteger<T>(*it);
            if (!n) {
                error = fmt::format("{}: member \"{}\" is not a whole number in range", path, key);
                return false;
            }
            out = *n;
        } else {
            out = it->get<T>();
        }
    } catch (const Json::exception&) {
        error = fmt::format("{}: member \"{}\" has the wrong type", path, key);
        return false;
    }
    return true;
}

}  // namespace

std::optional<LevelSolution> LevelSolution::Read(const engine::Json& json, std::string_view source,
                                                 std::string& error) {
    if (!json.is_object()) {
        error = fmt::format("{}: not an object", source);
        return std::nullopt;
    }
    LevelSolution out;
    Json steps;
    // Totals are taken as stored and are not recounted from the steps.
    if (!Get(json, "levelNumber", source, out.levelNumber, error) ||
        !Get(json, "drops", source, out.drops, error) ||
        !Get(json, "toolUses", source, out.toolUses, error) ||
        !Get(json, "coins", source, out.coins, error) || !Get(json, "seconds", source, out.seconds, error) ||
        !Get(json, "statesExplored", source, out.statesExplored, error) ||
        !Get(json, "steps", source, steps, error))
        return std::nullopt;
    if (!steps.is_array()) {
        error = fmt::format("{}: member \"steps\" is not a list", source);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Json& s = steps[i];
        // Prefix for errors inside a step, such as "Level_3: steps[2]" for the third one.
        const std::string path = fmt::format("{}: steps[{}]", source, i);
        if (!s.is_object()) {
            error = path + ": not an object";
            return std::nullopt;
        }
        SolutionStep step;
        std::string kind;
        Json cell;
        // The cell must be fetched before its x and y. If it is not an object, find yields end and
        // the error reports a missing "x".
        if (!Get(s, "kind", path, kind, error) || !Get(s, "blockID", path, step.blockID, error) ||
            !Get(s, "cell", path, cell, error) || !Get(s, "exits", path, step.exits, error) ||
            !Get(cell, "x", path + ".cell", step.cell.x, error) ||
            !Get(cell, "y", path + ".cell", step.cell.y, error))
            return std::nullopt;
        if (kind == "drop") {
            if (!Get(s, "path", path, step.path, error))
                return std::nullopt;
            // An empty path passes: it belongs to a piece that leaves from where it already
            // stands.
            if (step.path.find_first_not_of("LRUD") != std::string::npos) {
                error = path + ": member \"path\" holds a letter other than L, R, U, D";
                return std::nullopt;
            }
        } else if (kind == "tool") {
            step.kind = SolutionStep::Kind::Tool;
            const auto tool = s.find("tool");
            // A missing member and an unknown name both end as an empty optional, so they share
            // one error.
            const auto type = tool == s.end() ? std::nullopt : ParsePowerUpType(*tool);
            if (!type) {
                error = path + ": member \"tool\" is missing or not a tool";
                return std::nullopt;
            }
            step.tool = *type;
        } else {
            error = path + ": member \"kind\" is neither \"drop\" nor \"tool\"";
            return std::nullopt;
        }
        out.steps.push_back(std::move(step));
    }
    return out;
}

}  // namespace Quillory
