/*
 * Checks the edge between JSON text or values and the typed data the engine works with: parsing,
 * nesting depth, and the narrowing of numbers to bounded integers. Bad text must come back as an
 * empty result with a message, a number that is not a whole value in range as an empty optional,
 * and a real that is too large as the nearest bound. The tests are mainly tables walked in a loop
 * with a trace naming the row. One test goes through Resources, to see that the message carries
 * the asset's path.
 */
#include "engine/core/JsonText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Resources.h"

namespace engine {
namespace {

// All openers come first and then all closers, so Nested(2) gives "[[]]". With object pieces the
// innermost pair has no value, so such text is malformed at its centre as well as deep; the depth
// message is expected all the same.
std::string Nested(int depth, const char* open = "[", const char* close = "]") {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

TEST(JsonTextTest, EveryFaultOfTheTextIsAnErrorNeverAThrow) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"{\"a\": 1e400}", "number overflow"},
        {"[-1e400]", "number overflow"},
        {"{\"a\": ", "parse error"},
        {"", "parse error"},
        {"\"\\ud800\"", "parse error"},
        {Nested(MaxJsonDepth + 1), "nested deeper than 64"},
        {"{\"a\":" + Nested(100000, "{\"b\":", "}") + "}", "nested deeper"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because the deepest case is about 600,000 characters long.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(parseJson(c.text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(parseJson(Nested(MaxJsonDepth), error)) << error;
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parseJson("[\"" + std::string(1000, '[') + "\\\"]\"]", error)) << error;
    // The outer object is level 1, the array level 2 and the object inside it level 3.
    EXPECT_EQ(jsonNestingDepth(R"({"a":[1,{"b":"]]]"}]})"), 3);
}

TEST(JsonTextTest, ResourcesRefuseNumbersBeyondADouble) {
    Resources resources("/nonexistent");
    resources.addOverride("Config/Big", R"({"x": 1e400})");
    std::string error;
    EXPECT_FALSE(resources.json("Config/Big", error));
    EXPECT_NE(error.find("Config/Big"), std::string::npos) << error;
}

TEST(JsonTextTest, IntegersAreWholeAndInRangeOrAbsent) {
    struct Case {
        Json value;
        std::int64_t lo, hi;
        std::optional<std::int64_t> expected;
    };
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    // The double 9223372036854775808.0 is 2^63, one above i64max. Converting i64max to double
    // rounds up to that same value, so a plain "value <= hi" done in doubles would let it through.
    // The lower bound, -2^63, is exact and has to be accepted.
    const Case cases[] = {
        {Json(37), 0, 100, 37},
        {Json(37.0), 0, 100, 37},
        {Json(37.5), 0, 100, std::nullopt},
        {Json(1e300), 0, 100, std::nullopt},
        {Json(-1e300), i64min, i64max, std::nullopt},
        {Json(9223372036854775808.0), i64min, i64max, std::nullopt},
        {Json(-9223372036854775808.0), i64min, i64max, i64min},
        {Json(std::numeric_limits<double>::quiet_NaN()), i64min, i64max, std::nullopt},
        {Json(std::numeric_limits<std::uint64_t>::max()), 0, i64max, std::nullopt},
        {Json(-1), 0, 10, std::nullopt},
        {Json(11), 0, 10, std::nullopt},
        {Json("5"), 0, 10, std::nullopt},
        {Json(true), 0, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(jsonInteger(c.value, c.lo, c.hi), c.expected);
    }
    // Without explicit bounds the range is that of the target type: 2^31 is one past the largest
    // int, while -2^31 is the smallest.
    EXPECT_EQ(jsonInteger<int>(Json(2147483648.0)), std::nullopt);
    EXPECT_EQ(jsonInteger<int>(Json(-2147483648.0)), std::numeric_limits<int>::min());
    EXPECT_EQ(jsonInteger<std::uint8_t>(Json(255)), 255);
    EXPECT_EQ(jsonInteger<std::uint8_t>(Json(256)), std::nullopt);
}

TEST(JsonTextTest, RealsClampIntoTheirIntegerRange) {
    EXPECT_EQ(clampToInteger(1e300, 0, 10, 5), 10);
    EXPECT_EQ(clampToInteger(-1e300, 0, 10, 5), 0);
    // NaN has no nearest bound, so the last argument is returned instead.
    EXPECT_EQ(clampToInteger(std::nan(""), 0, 10, 5), 5);
    EXPECT_EQ(clampToInteger(7.9, 0, 10, 5), 7);
    EXPECT_EQ(clampToInteger(INFINITY, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), 0),
              std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace engine
