/*
 * Checks the generated state pictures by their alpha channel: a clear corner, a visible point
 * inside the shape and a total coverage between two bounds. The flame test then walks the frames
 * as a ring and checks that neighbours differ in both pixels and id.
 */
#include <gtest/gtest.h>

#include "game/art/StateSprites.h"

namespace Quillory {
namespace {

// The clamp matters at the far edge: u = 1 in an image 64 wide gives 64, which is brought back to
// column 63.
std::uint8_t alphaAt(const engine::Image& img, float u, float v) {  // u, v in 0..1 from the top left
    const int x = std::min(img.width - 1, static_cast<int>(u * static_cast<float>(img.width)));
    const int y = std::min(img.height - 1, static_cast<int>(v * static_cast<float>(img.height)));
    // Pixels lie row by row, four bytes each with alpha last: in an image 10 wide, pixel (2, 1)
    // has its alpha at (10 + 2) * 4 + 3 = 51.
    return img.rgba[static_cast<std::size_t>((y * img.width + x) * 4 + 3)];
}

// Mean alpha scaled to 0..1, so a half-transparent pixel counts as about half a covered one.
float coverage(const engine::Image& img) {
    double sum = 0.0;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        sum += img.rgba[i];
    return static_cast<float>(sum / (255.0 * static_cast<double>(img.width * img.height)));
}

TEST(StateSprites, EachStateHasAClearShapeOnATransparentGround) {
    struct Case {
        const char* name;
        std::shared_ptr<const engine::Image> image;
        float minCoverage, maxCoverage;
        float centreU, centreV;  // a point inside the shape
    };
    const Case cases[] = {
        {"lock", StateSprites::lock(), 0.2f, 0.7f, 0.5f, 0.55f},
        {"ice", StateSprites::ice(), 0.3f, 0.9f, 0.5f, 0.5f},
        {"flame", StateSprites::flames().front(), 0.1f, 0.6f, 0.5f, 0.7f},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.image, nullptr) << c.name;
        // Checked before alphaAt, which indexes the buffer from width and height without a bounds
        // check.
        ASSERT_EQ(c.image->rgba.size(), static_cast<std::size_t>(c.image->width * c.image->height * 4))
            << c.name;
        EXPECT_EQ(alphaAt(*c.image, 0.0f, 0.0f), 0) << c.name << ": a transparent corner";
        EXPECT_GT(alphaAt(*c.image, c.centreU, c.centreV), 100) << c.name << ": a visible middle";
        EXPECT_GE(coverage(*c.image), c.minCoverage) << c.name;
        EXPECT_LE(coverage(*c.image), c.maxCoverage) << c.name;
    }
    EXPECT_LT(alphaAt(*StateSprites::ice(), 0.3f, 0.6f), 255) << "ice lets the block show through";
}

TEST(StateSprites, FlameFramesMoveFromOneToTheNext) {
    const auto& frames = StateSprites::flames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(StateSprites::flameFrameCount));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The modulo pairs the last frame with the first, so the flame also changes where the loop
        // wraps.
        EXPECT_NE(frames[i]->rgba, frames[(i + 1) % frames.size()]->rgba) << "frame " << i;
        EXPECT_NE(frames[i]->id, frames[(i + 1) % frames.size()]->id);
    }
    EXPECT_EQ(&StateSprites::flames(), &frames) << "made once";
}

}  // namespace
}  // namespace Quillory
