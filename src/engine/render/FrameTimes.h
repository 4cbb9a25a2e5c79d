#pragma once
// Frame times of a running app, for players and developers: every frame's time is kept for the
// percentiles printed at exit, the latest ones for an on-screen graph drawn through the overlay
// queue (bars over a dark plate, with lines at 60 and 30 frames a second).
#include <cstddef>
#include <string>
#include <vector>

#include "engine/render/Overlay.h"

namespace engine {

class FrameTimes {
  public:
    static constexpr std::size_t kGraphFrames = 120;

    void record(double milliseconds);
    std::size_t count() const { return all_.size(); }
    // The p-th percentile (0..100, nearest rank) of every frame recorded; 0 before the first.
    double percentile(double p) const;
    // "frames=N p50=... p90=... p99=... max=... ms".
    std::string summary() const;

    // The latest frames, oldest first.
    std::vector<double> recent() const;
    // The graph as one overlay layer above everything else, at the bottom left of the screen;
    // `scale` is the screen's pixels per window unit.
    void drawGraph(OverlayQueue& queue, float scale) const;

  private:
    std::vector<float> all_;
    std::vector<float> ring_ = std::vector<float>(kGraphFrames, 0.0f);
    std::size_t next_ = 0;
};

}  // namespace engine
