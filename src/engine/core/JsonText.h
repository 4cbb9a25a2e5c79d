#pragma once
// Reading JSON text that may be damaged or hostile (stored records, packaged assets, answers from
// the network). The JSON library throws for malformed text, for numbers beyond a double (1e400) and
// for members of the wrong type; its tree is built and copied recursively. parseJson() turns every
// one of those into an error string, and refuses text nested deeper than a bound before it is parsed,
// so no reader can crash the process or overflow the stack on a bad file.
//
// The number readers convert a JSON number to an integer only when it is whole and in range, since a
// real outside the target type is undefined behaviour to cast.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Resources.h"

namespace engine {

// The deepest nesting of arrays and objects any of the app's JSON texts needs, with room to spare.
inline constexpr int MaxJsonDepth = 64;

// The deepest nesting of arrays and objects in `text` (strings skipped), counted without parsing and
// stopping once `limit` is passed.
int jsonNestingDepth(std::string_view text, int limit = std::numeric_limits<int>::max());

// The parsed text, or absent with `error` saying why: not JSON, a number out of range, or nested
// deeper than `maxDepth`. Never throws.
std::optional<Json> parseJson(std::string_view text, std::string& error, int maxDepth = MaxJsonDepth);

// A JSON number that is a whole value in [lo, hi] (an integral real such as 3.0 counts), else absent.
std::optional<std::int64_t> jsonInteger(const Json& value, std::int64_t lo, std::int64_t hi);

template <class T>
std::optional<T> jsonInteger(const Json& value) {
    static_assert(std::numeric_limits<T>::is_integer && sizeof(T) <= sizeof(std::int64_t));
    constexpr auto hi = static_cast<std::int64_t>(
        std::min<std::uint64_t>(std::numeric_limits<T>::max(), std::numeric_limits<std::int64_t>::max()));
    if (auto v = jsonInteger(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()), hi))
        return static_cast<T>(*v);
    return std::nullopt;
}

// A real clamped into [lo, hi] and rounded toward zero; NaN gives `fallback`. For conversions whose
// input is a computed or read real that must become an index, a count or a time.
std::int64_t clampToInteger(double value, std::int64_t lo, std::int64_t hi, std::int64_t fallback);

}  // namespace engine
