/*
 * Guards the JSON library on both sides: depth is counted in a flat scan before the recursive
 * parser sees the text, and numbers are range-checked before any cast to an integer. parseJson()
 * reports failure through its error string, while the number readers return an absent value or a
 * fallback.
 */
#include "engine/core/JsonText.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

namespace engine {

// For {"a":[1,"]"]} the result is 2, as the quoted bracket is skipped. With a limit of 64 the scan
// returns 65 at the 65th unclosed bracket. Brackets are not matched by kind; that is left to the
// parser.
int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > limit)
                        return deepest;
                }
                break;
            case ']':
            case '}':
                if (depth > 0)
                    --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

std::optional<Json> parseJson(std::string_view text, std::string& error, int maxDepth) {
    if (jsonNestingDepth(text, maxDepth) > maxDepth) {
        error = fmt::format("nested deeper than {} levels", maxDepth);
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = fmt::format("cannot be read: {}", e.what());
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const Json& value, std::int64_t lo, std::int64_t hi) {
    // Tested first because the library also counts unsigned values as integers, and one above the
    // int64 range would turn negative if read as signed.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // A negative upper bound would become huge when cast to unsigned, so it is ruled out
        // first.
        if (hi < 0 || u > static_cast<std::uint64_t>(hi))
            return std::nullopt;
        const auto s = static_cast<std::int64_t>(u);
        return s >= lo ? std::optional(s) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto s = value.get<std::int64_t>();
        return s >= lo && s <= hi ? std::optional(s) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Exact bounds: every int64 limit used here is within 2^63, which a double holds exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(lo) ||
            d >= 9223372036854775808.0 || d > static_cast<double>(hi))
            return std::nullopt;
        const auto s = static_cast<std::int64_t>(d);
        // A large bound may round when made a double, so the range is checked again on the exact
        // integer.
        return s >= lo && s <= hi ? std::optional(s) : std::nullopt;
    }
    return std::nullopt;
}

std::int64_t clampToInteger(double value, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
    if (std::isnan(value))
        return fallback;
    // Both ends, infinities included, return before the cast, which therefore sees only values
    // that fit; -2.7 within -10..10 gives -2.
    if (value <= static_cast<double>(lo))
        return lo;
    if (value >= static_cast<double>(hi))
        return hi;
    return static_cast<std::int64_t>(value);
}

}  // namespace engine
