/*
 * Derives integers, floats and points from the raw 64-bit output of engine_; the number and order
 * of draws in each method decide what a given engine state produces.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <utility>

namespace engine {

double Random::unit() {
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

// The bound must be at least 1. Limit is a multiple of it, so for 10 the last six values, ending
// in 610 to 615, are drawn again.
std::uint64_t Random::below(std::uint64_t bound) {
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t x = engine_();
    while (x >= limit)
        x = engine_();
    return x % bound;
}

int Random::rangeInclusive(int a, int b) {
    if (a > b)
        std::swap(a, b);
    // Widened to 64 bits because the full int range has 2^32 values. For 3 and 7 the span is 5.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    return static_cast<int>(a + static_cast<std::int64_t>(below(span)));
}

int Random::rangeExclusive(int a, int b) {
    // An empty range gives a without using up a draw.
    if (b <= a)
        return a;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(below(span)));
}

float Random::value() {
    // Closed interval: the top value maps to exactly 1.
    return static_cast<float>(static_cast<double>(engine_() >> 40) / 16777215.0);
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

glm::vec2 Random::insideUnitCircle() {
    const double angle = unit() * 2.0 * M_PI;
    // Area grows with the square of the radius, so a draw of 0.25 gives 0.5.
    const double r = std::sqrt(unit());
    return {static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle))};
}

glm::vec3 Random::onUnitSphere() {
    // Bands of equal height on a sphere have equal area, so an even z gives even cover.
    const double z = 2.0 * unit() - 1.0;
    const double angle = unit() * 2.0 * M_PI;
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    return {static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)),
            static_cast<float>(z)};
}

glm::vec3 Random::insideUnitSphere() {
    const double r = std::cbrt(unit());
    return onUnitSphere() * static_cast<float>(r);
}

}  // namespace engine
