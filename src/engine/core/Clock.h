#pragma once
// Wall-clock time, for the few rules that name Unix time. Game timing never uses this: it uses the
// frame clock (FrameClock), which tests step.
#include <cstdint>
#include <optional>

namespace engine {

// Seconds since 1970-01-01 UTC.
std::int64_t unixTimeSeconds();
// Fixes what unixTimeSeconds() returns (tests); nullopt goes back to the system clock.
void setUnixTimeOverride(std::optional<std::int64_t> seconds);

// The game's time: frame time, game time (the sum of frame times) and unscaled time. There is no
// time scale in this game, so both clocks advance alike; they are kept apart so a wait says which
// one it means.
struct FrameClock {
    double deltaTime = 0.0;
    double time = 0.0;
    double unscaledTime = 0.0;
    std::int64_t frameCount = 0;

    void advance(double dt) {
        deltaTime = dt;
        time += dt;
        unscaledTime += dt;
        ++frameCount;
    }
};

}  // namespace engine
