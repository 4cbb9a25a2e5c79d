/*
 * Returns the system time or a fixed value, switched by a pair of atomics.
 */
#include "engine/core/Clock.h"

#include <atomic>
#include <chrono>

namespace engine {
namespace {
std::atomic<bool> overridden{false};
std::atomic<std::int64_t> overrideValue{0};
}  // namespace

std::int64_t unixTimeSeconds() {
    if (overridden.load())
        return overrideValue.load();
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void setUnixTimeOverride(std::optional<std::int64_t> seconds) {
    if (seconds)
        overrideValue.store(*seconds);
    // Set after the value, so a reader that sees the override on finds its value already stored.
    overridden.store(seconds.has_value());
}

}  // namespace engine
