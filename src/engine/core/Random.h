#pragma once
// The one seedable source of randomness. Every draw the game makes goes through here, so a test
// that seeds it replays exactly. The draws are computed by our own code (not the standard
// distributions) so that a seed gives the same numbers with every standard library.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed5eedULL) : engine_(seed) {}

    void seed(std::uint64_t seed) { engine_.seed(seed); }

    // An integer between a and b, both included. Arguments in either order.
    int rangeInclusive(int a, int b);
    // An integer in [a, b) (b excluded); returns a when b <= a.
    int rangeExclusive(int a, int b);
    // A float in [a, b].
    float range(float a, float b);
    // A float in [0, 1].
    float value();
    // A point inside (or on) the unit circle / sphere, uniformly distributed.
    glm::vec2 insideUnitCircle();
    glm::vec3 insideUnitSphere();
    // A point on the unit sphere.
    glm::vec3 onUnitSphere();

    std::uint64_t next() { return engine_(); }

  private:
    // Uniform double in [0, 1).
    double unit();
    std::uint64_t below(std::uint64_t bound);
    std::mt19937_64 engine_;
};

}  // namespace engine
