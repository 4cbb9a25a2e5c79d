/*
 * Compares easing curves and the time text with tables of known results. Both are plain functions
 * of their input, so no world or frames are needed.
 */
#include <gtest/gtest.h>

#include "game/views/EasyType.h"
#include "game/views/Utilities.h"

using namespace Quillory;

TEST(EasyTypeTest, CurvesAtKnownPoints) {
    struct Case {
        LerpType type;
        float t;
        float expected;
    };
    // The points are halves and quarters, easy to work out by hand: EaseInOutCubic at 0.75 is 1 -
    // 4 * 0.25^3 = 0.9375.
    const Case cases[] = {
        {LerpType::Liner, 0.3f, 0.3f},
        {LerpType::EaseInQuad, 0.5f, 0.25f},
        {LerpType::EaseOutQuad, 0.5f, 0.75f},
        {LerpType::EaseInOutQuad, 0.25f, 0.125f},
        {LerpType::EaseInOutQuad, 0.75f, 0.875f},
        {LerpType::EaseOutCubic, 0.5f, 0.875f},
        {LerpType::EaseInOutCubic, 0.75f, 0.9375f},
        {LerpType::EaseOutQuart, 0.5f, 0.9375f},
        {LerpType::EaseInOutQuart, 0.25f, 0.03125f},
        {LerpType::EaseOutQuint, 0.5f, 0.96875f},
        {LerpType::EaseInOutQuint, 0.75f, 0.984375f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EasyType::MatchedLerpType(c.type, c.t), c.expected) << static_cast<int>(c.type);
}

TEST(EasyTypeTest, EveryCurveStartsAtZeroAndEndsAtOneExceptWhereTheyDivideByZero) {
    // The types are reached by number, so this range relies on the enumeration's values from 1 to
    // 12.
    for (int i = 1; i <= 12; ++i) {
        EXPECT_NEAR(EasyType::MatchedLerpType(static_cast<LerpType>(i), 0.0f), 0.0f, 1e-6f) << i;
        EXPECT_NEAR(EasyType::MatchedLerpType(static_cast<LerpType>(i), 1.0f), 1.0f, 1e-6f) << i;
    }
    // The elastic curves are called directly and checked at one end each.
    EXPECT_NEAR(EasyType::EaseInElastic(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(EasyType::EaseOutElastic(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(EasyType::EaseInOutElastic(1.0f), 1.0f, 1e-6f);
}

TEST(EasyTypeTest, UnknownTypesLeaveTUnchangedAndCurvesDoNotClamp) {
    EXPECT_FLOAT_EQ(EasyType::MatchedLerpType(static_cast<LerpType>(99), 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(EasyType::MatchedLerpType(static_cast<LerpType>(-1), 0.3f), 0.3f);
    // An input beyond 1 is not cut off: 2 squared gives 4. Callers must limit t themselves.
    EXPECT_FLOAT_EQ(EasyType::MatchedLerpType(LerpType::EaseInQuad, 2.0f), 4.0f);
}

TEST(UtilitiesTest, FloatToTime) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions of a second are cut, not rounded, so 59.99 stays "00:59". Hours appear from 3600 s
    // on: 3725 = 3600 + 2 * 60 + 5.
    for (Case c : {Case{75.9f, "01:15"}, Case{3725.0f, "01:02:05"}, Case{59.99f, "00:59"},
                   Case{3600.0f, "01:00:00"}, Case{0.0f, "00:00"}, Case{36000.0f, "10:00:00"}})
        EXPECT_EQ(Utilities::FloatToTime(c.seconds), c.text) << c.seconds;
}
