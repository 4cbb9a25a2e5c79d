// The overlay drawn through the shared image atlas against the same overlay drawn from one texture
// per image: the same pixels, in fewer draws, whatever the images, filters, uv ranges and clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DesktopFixture.h"
#include "engine/render/Overlay.h"
#include "engine/render/gles/GlesRenderDevice.h"

namespace engine::testing {
namespace {

using Drawing = GlesRenderDevice::OverlayDrawing;

// A w x h picture whose every texel differs from its neighbours (colour ramps with a soft alpha).
std::shared_ptr<Image> ramp(int w, int h, int seed, bool linear = true) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->linearFilter = linear;
    img->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            img->rgba[i] = static_cast<std::uint8_t>((x * 255) / std::max(1, w - 1));
            img->rgba[i + 1] = static_cast<std::uint8_t>((y * 255) / std::max(1, h - 1));
            img->rgba[i + 2] = static_cast<std::uint8_t>((seed * 67 + x * 13 + y * 7) % 256);
            img->rgba[i + 3] = static_cast<std::uint8_t>(96 + (x + y + seed) % 160);
        }
    return img;
}

OverlayQuad rect(glm::vec2 min, glm::vec2 max, std::shared_ptr<const Image> texture,
                 glm::vec4 color = glm::vec4(1.0f), glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1}) {
    OverlayQuad q;
    q.corners[0] = min;
    q.corners[1] = {max.x, min.y};
    q.corners[2] = max;
    q.corners[3] = {min.x, max.y};
    q.uv[0] = {uvMin.x, uvMax.y};
    q.uv[1] = {uvMax.x, uvMax.y};
    q.uv[2] = {uvMax.x, uvMin.y};
    q.uv[3] = {uvMin.x, uvMin.y};
    q.color = color;
    q.texture = std::move(texture);
    return q;
}

struct Difference {
    int pixels = 0;  // pixels where any channel differs
    int most = 0;    // the largest difference of a channel
};

Difference compare(const Image& a, const Image& b) {
    Difference d;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]}));
        d.pixels += most > 0 ? 1 : 0;
        d.most = std::max(d.most, most);
    }
    return d;
}

class OverlayAtlasTest : public DesktopFixture {
  protected:
    GlesRenderDevice& gl() { return app->renderer(); }

    // Draws `quads` in two layers (the second half above) the given way and returns the frame.
    Image draw(const std::vector<OverlayQuad>& quads, Drawing way) {
        gl().setOverlayDrawing(way);
        OverlayQueue& queue = world.services().get<OverlayQueue>();
        const std::size_t half = quads.size() / 2;
        auto& low = queue.layer(0).quads;
        low.assign(quads.begin(), quads.begin() + static_cast<std::ptrdiff_t>(half));
        auto& high = queue.layer(5).quads;
        high.assign(quads.begin() + static_cast<std::ptrdiff_t>(half), quads.end());
        frame();
        return app->capture();
    }

    void expectSameFrameBothWays(const std::vector<OverlayQuad>& quads, int atlasDraws, int perImageDraws) {
        const Image own = draw(quads, Drawing::PerImage);
        EXPECT_EQ(gl().stats().overlayDrawCalls, perImageDraws);
        const Image shared = draw(quads, Drawing::Atlas);
        EXPECT_EQ(gl().stats().overlayDrawCalls, atlasDraws);
        EXPECT_EQ(gl().stats().overlayQuads, static_cast<std::int64_t>(quads.size()));
        ASSERT_EQ(own.rgba.size(), shared.rgba.size());
        // Texel positions in a larger texture round a little differently: at most one step in a
        // channel, in a few pixels out of hundreds of thousands.
        const Difference d = compare(own, shared);
        EXPECT_LE(d.most, 1);
        EXPECT_LE(d.pixels, own.width * own.height / 1000);
    }
};

TEST_F(OverlayAtlasTest, ImagesOfEveryKindDrawTheSamePixelsFromTheAtlasInOneDraw) {
    const auto a = ramp(37, 23, 1);
    const auto b = ramp(64, 64, 2);
    const auto c = ramp(5, 90, 3);
    const auto pixelArt = ramp(8, 8, 4, false);
    const auto tiny = ramp(1, 1, 5);
    std::vector<OverlayQuad> quads;
    // Whole images magnified and shrunk, parts of images (a fill, a nine-slice middle), plain
    // quads between them, tinted and half-transparent, one turned, in both layers.
    quads.push_back(rect({0, 0}, {540, 960}, nullptr, {0.1f, 0.2f, 0.3f, 1.0f}));
    quads.push_back(rect({10, 10}, {300, 200}, a));
    quads.push_back(rect({20, 220}, {50, 240}, b));
    quads.push_back(rect({60, 220}, {260, 420}, b, {1.0f, 0.5f, 0.8f, 0.7f}, {0.25f, 0.0f}, {0.6f, 1.0f}));
    quads.push_back(rect({300, 10}, {330, 500}, c));
    quads.push_back(rect({340, 10}, {530, 200}, nullptr, {1, 1, 1, 0.5f}));
    quads.push_back(rect({340, 220}, {532, 412}, pixelArt));
    quads.push_back(rect({10, 450}, {200, 470}, tiny));
    OverlayQuad turned = rect({100, 600}, {400, 800}, b);
    for (glm::vec2& p : turned.corners)
        p = glm::vec2(250, 700) + glm::vec2(glm::dot(p - glm::vec2(250, 700), glm::vec2(0.8f, -0.6f)),
                                            glm::dot(p - glm::vec2(250, 700), glm::vec2(0.6f, 0.8f)));
    quads.push_back(turned);
    quads.push_back(rect({380, 600}, {530, 700}, b, glm::vec4(1.0f), {0.5f, 0.5f}, {0.5f, 0.5f}));
    quads.push_back(rect({0, 850}, {540, 960}, a, {1, 1, 1, 0.3f}));
    // Two images, the pixel art (nearest filter, a page of its own) and the plain quads: the
    // linear images share one page, so only the filter change breaks the run.
    expectSameFrameBothWays(quads, 3, 7);
}

TEST_F(OverlayAtlasTest, ClippedRunsAndUvBeyondTheImageKeepTheirOwnDraws) {
    const auto a = ramp(40, 30, 6);
    const auto b = ramp(30, 40, 7);
    std::vector<OverlayQuad> quads;
    quads.push_back(rect({10, 10}, {200, 200}, a));
    // A picture repeated past its edge reads the clamped edge texels: its own texture draws it.
    quads.push_back(rect({210, 10}, {530, 200}, b, glm::vec4(1.0f), {-0.5f, 0.0f}, {2.0f, 1.5f}));
    quads.push_back(rect({10, 210}, {200, 400}, a));
    for (int i = 0; i < 3; ++i) {
        OverlayQuad q = rect({10.0f + 60.0f * static_cast<float>(i), 420},
                             {300.0f + 60.0f * static_cast<float>(i), 700}, i % 2 ? a : b);
        q.clipped = true;
        q.clipRect = {40.5f, 450.25f, 380.0f, 650.75f};
        quads.push_back(q);
    }
    quads.push_back(rect({10, 720}, {530, 950}, b));
    // Page, own texture, page, the clipped run (one page), page again.
    expectSameFrameBothWays(quads, 5, 7);
}

TEST_F(OverlayAtlasTest, AChangedImageIsDrawnAnewAndALargeOneFromItsOwnTexture) {
    auto picture = ramp(16, 16, 8);
    const auto large = ramp(1100, 12, 9);
    const std::vector<OverlayQuad> quads = {rect({0, 0}, {270, 960}, picture),
                                            rect({270, 0}, {540, 960}, large)};
    expectSameFrameBothWays(quads, 2, 2);

    // New pixels under the same version are not seen; a new version is.
    std::fill(picture->rgba.begin(), picture->rgba.end(), std::uint8_t{255});
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4)
        picture->rgba[i + 1] = 0;
    ++picture->version;
    const Image changed = draw(quads, Drawing::Atlas);
    EXPECT_EQ(pixel(changed, 0.25f, 0.5f), glm::ivec3(255, 0, 255));

    // A new size takes a new place; the old one is not drawn from.
    auto grown = std::make_shared<Image>(*ramp(48, 20, 10));
    grown->id = picture->id;
    *picture = *grown;
    picture->version = 7;
    expectSameFrameBothWays(quads, 2, 2);
}

TEST_F(OverlayAtlasTest, AShadedQuadRunsFromItsFootColourToItsHeadColour) {
    const auto white = std::make_shared<Image>();
    white->width = white->height = 4;
    white->rgba.assign(4 * 4 * 4, std::uint8_t{255});
    std::vector<OverlayQuad> quads;
    for (const auto& texture : {std::shared_ptr<const Image>{}, std::shared_ptr<const Image>{white}}) {
        const float x = texture ? 270.0f : 0.0f;
        OverlayQuad q = rect({x, 0}, {x + 270, 960}, texture, {1.0f, 0.0f, 0.2f, 1.0f});
        q.shaded = true;
        q.topColor = {0.0f, 1.0f, 0.2f, 1.0f};
        quads.push_back(q);
    }
    expectSameFrameBothWays(quads, 1, 1);
    const Image img = draw(quads, Drawing::Atlas);
    for (const float fx : {0.25f, 0.75f}) {
        EXPECT_EQ(pixel(img, fx, 1.0f), glm::ivec3(255, 0, 51));
        EXPECT_EQ(pixel(img, fx, 0.0f), glm::ivec3(0, 255, 51));
        const glm::ivec3 middle = pixel(img, fx, 0.5f);
        EXPECT_NEAR(middle.x, 128, 2);
        EXPECT_NEAR(middle.y, 128, 2);
    }
}

}  // namespace
}  // namespace engine::testing
