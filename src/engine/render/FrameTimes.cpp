/*
 * Stores each frame time twice: all_ grows without limit and feeds the percentiles, while ring_
 * keeps the latest kGraphFrames values for the graph. next_ is the slot written next, which is
 * also the oldest one once the ring is full.
 */
#include "engine/render/FrameTimes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

OverlayQuad box(float x0, float y0, float x1, float y1, glm::vec4 color) {
    OverlayQuad q;
    q.corners[0] = {x0, y0};
    q.corners[1] = {x1, y0};
    q.corners[2] = {x1, y1};
    q.corners[3] = {x0, y1};
    q.color = color;
    return q;
}

}  // namespace

// Negative times are stored as 0.
void FrameTimes::record(double milliseconds) {
    const auto ms = static_cast<float>(std::max(0.0, milliseconds));
    all_.push_back(ms);
    ring_[next_] = ms;
    next_ = (next_ + 1) % kGraphFrames;
}

double FrameTimes::percentile(double p) const {
    if (all_.empty())
        return 0.0;
    std::vector<float> sorted = all_;
    const double clamped = std::clamp(p, 0.0, 100.0);
    // Nearest rank: the smallest value with at least p percent of the frames at or below it.
    const auto rank =
        static_cast<std::size_t>(std::ceil(clamped / 100.0 * static_cast<double>(sorted.size())));
    // For four frames, p = 50 gives rank 2 and index 1. p = 0 gives rank 0, where subtracting one
    // would wrap around.
    const std::size_t index = rank == 0 ? 0 : rank - 1;
    // Puts only the wanted rank in place, which is cheaper than a full sort; it works on a copy
    // because it reorders.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
    return sorted[index];
}

std::string FrameTimes::summary() const {
    return fmt::format("frames={} p50={:.2f} p90={:.2f} p99={:.2f} max={:.2f} ms", count(), percentile(50),
                       percentile(90), percentile(99), percentile(100));
}

std::vector<double> FrameTimes::recent() const {
    std::vector<double> out;
    const std::size_t n = std::min(all_.size(), kGraphFrames);
    out.reserve(n);
    // Starts n slots behind next_. Adding kGraphFrames first keeps the unsigned sum from wrapping:
    // after 3 frames, (3 + 120 - 3) % 120 = 0.
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(ring_[(next_ + kGraphFrames - n + i) % kGraphFrames]);
    return out;
}

void FrameTimes::drawGraph(OverlayQueue& queue, float scale) const {
    const float s = scale > 0.0f ? scale : 1.0f;
    const float bar = 2.0f * s, margin = 8.0f * s, height = 66.0f * s;
    const float perMs = height / 50.0f;  // the plate shows up to 50 ms
    // The highest possible order puts this layer last in the ascending overlay sort.
    OverlayLayer& layer = queue.layer(std::numeric_limits<int>::max());
    const float x0 = margin, y0 = margin;
    const float width = bar * static_cast<float>(kGraphFrames);
    layer.quads.push_back(box(x0, y0, x0 + width, y0 + height, {0.0f, 0.0f, 0.0f, 0.55f}));
    const std::vector<double> frames = recent();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto ms = static_cast<float>(frames[i]);
        const glm::vec4 color = ms <= 1000.0f / 60.0f + 0.5f ? glm::vec4(0.35f, 0.9f, 0.45f, 0.9f)
                                : ms <= 1000.0f / 30.0f      ? glm::vec4(1.0f, 0.8f, 0.25f, 0.9f)
                                                             : glm::vec4(1.0f, 0.3f, 0.25f, 0.9f);
        // Bars are aligned to the right: with 3 frames recorded the first takes slot 117. Times
        // over 50 ms are cut at the plate's top.
        const float x = x0 + bar * static_cast<float>(kGraphFrames - frames.size() + i);
        layer.quads.push_back(box(x, y0, x + bar * 0.8f, y0 + std::min(height, ms * perMs), color));
    }
    for (float ms : {1000.0f / 60.0f, 1000.0f / 30.0f}) {
        const float y = y0 + ms * perMs;
        layer.quads.push_back(box(x0, y, x0 + width, y + s, {1.0f, 1.0f, 1.0f, 0.6f}));
    }
}

}  // namespace engine
