#pragma once
// A world driven by a fixed frame time, so timed rules are tested exactly and without sleeping.
#include <cmath>

#include "engine/core/World.h"

namespace engine::testing {

class SteppedWorld {
  public:
    explicit SteppedWorld(double frameTime = 1.0 / 60.0, WorldConfig config = {})
        : frameTime_(frameTime), world_(std::move(config)) {}

    World& world() { return world_; }
    World* operator->() { return &world_; }
    double frameTime() const { return frameTime_; }

    void frame() { world_.step(frameTime_); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Steps the frames needed for at least `s` seconds of game time to pass; returns how many.
    int seconds(double s) {
        const int n = static_cast<int>(std::ceil(s / frameTime_ - 1e-9));
        frames(n);
        return n;
    }

  private:
    double frameTime_;
    World world_;
};

}  // namespace engine::testing
