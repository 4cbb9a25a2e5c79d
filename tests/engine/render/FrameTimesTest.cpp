#include "engine/render/FrameTimes.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

TEST(FrameTimes, PercentilesByNearestRank) {
    FrameTimes t;
    EXPECT_EQ(t.percentile(50), 0.0);
    EXPECT_EQ(t.summary(), "frames=0 p50=0.00 p90=0.00 p99=0.00 max=0.00 ms");
    for (int ms = 100; ms >= 1; --ms)  // recorded out of order
        t.record(ms);
    t.record(-3.0);  // a clock going back counts as no time
    EXPECT_EQ(t.count(), 101u);
    EXPECT_DOUBLE_EQ(t.percentile(0), 0.0);
    EXPECT_DOUBLE_EQ(t.percentile(50), 50.0);
    EXPECT_DOUBLE_EQ(t.percentile(90), 90.0);
    EXPECT_DOUBLE_EQ(t.percentile(99), 99.0);
    EXPECT_DOUBLE_EQ(t.percentile(100), 100.0);
    EXPECT_DOUBLE_EQ(t.percentile(250), 100.0);
    EXPECT_EQ(t.summary(), "frames=101 p50=50.00 p90=90.00 p99=99.00 max=100.00 ms");
}

TEST(FrameTimes, TheGraphShowsTheLatestFramesOnTop) {
    FrameTimes t;
    for (std::size_t i = 0; i < FrameTimes::kGraphFrames + 30; ++i)
        t.record(static_cast<double>(i));
    const std::vector<double> recent = t.recent();
    ASSERT_EQ(recent.size(), FrameTimes::kGraphFrames);
    EXPECT_EQ(recent.front(), 30.0);
    EXPECT_EQ(recent.back(), static_cast<double>(FrameTimes::kGraphFrames + 29));

    FrameTimes mixed;  // fast frames, then slow ones well past the plate's top
    for (std::size_t i = 0; i < FrameTimes::kGraphFrames; ++i)
        mixed.record(i < FrameTimes::kGraphFrames / 2 ? 5.0 : 400.0);
    OverlayQueue queue;
    queue.layer(10);
    mixed.drawGraph(queue, 2.0f);
    ASSERT_EQ(queue.layers().size(), 2u);
    const OverlayLayer& graph = queue.layers().back();
    EXPECT_EQ(graph.sortingOrder, std::numeric_limits<int>::max());
    // The plate, a bar a frame and the 60 and 30 frames a second lines.
    ASSERT_EQ(graph.quads.size(), 1 + FrameTimes::kGraphFrames + 2);
    const OverlayQuad& plate = graph.quads.front();
    const OverlayQuad& slowest = graph.quads[FrameTimes::kGraphFrames];
    EXPECT_LE(slowest.corners[2].y, plate.corners[2].y);  // a bar never leaves its plate
    EXPECT_GT(slowest.corners[2].y, graph.quads[1].corners[2].y);
    EXPECT_GT(slowest.color.x, slowest.color.y * 2.0f);         // slow frames show red
    EXPECT_GT(graph.quads[1].color.y, graph.quads[1].color.x);  // fast ones green
}

}  // namespace
}  // namespace engine
