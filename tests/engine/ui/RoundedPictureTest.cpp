// The rounded panel's quads: nine parts around the disc, and a shaded panel's middle row either as
// one smoothly shaded quad per column (gentle gradients) or in bands (steep ones).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/RoundedPicture.h"
#include "engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using RoundedPictureTest = testing::UiFixture;

TEST_F(RoundedPictureTest, AGentleGradientIsOneShadedQuadPerColumnAndASteepOneIsDrawnInBands) {
    engine::ui::Canvas* c = canvas();
    auto* panel = element("Panel", &c->object(), {200, 100})->addComponent<engine::ui::RoundedPicture>();
    panel->radius = 20.0f;
    struct Case {
        glm::vec4 top, bottom;
        std::size_t quads;  // corners 6 + middle row 3, or 3 x 32 bands
        bool shaded;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {-1, -1, -1, -1}, 9, false},             // plain panel
        {{0.60f, 0.40f, 0.8f, 1}, {0.50f, 0.38f, 0.8f, 1}, 9, true},     // 0.1 over 32 bands: 0.8 steps each
        {{0.60f, 0.40f, 0.8f, 1}, {0.40f, 0.40f, 0.8f, 1}, 102, false},  // 0.2: 1.6 steps each
    };
    for (const Case& k : cases) {
        panel->color = k.top;
        panel->bottomColor = k.bottom;
        sw.frame();
        const auto q = quads();
        ASSERT_EQ(q.size(), k.quads);
        const auto shaded = std::count_if(q.begin(), q.end(), [](const auto& quad) { return quad.shaded; });
        EXPECT_EQ(shaded, k.shaded ? 3 : 0);
        if (!k.shaded)
            continue;
        // The middle row spans y 430 + 20 to 530 - 20, the panel 430 to 530: its foot and head
        // take the colour the panel has there.
        for (const auto& quad : q) {
            if (!quad.shaded)
                continue;
            EXPECT_EQ(quad.corners[0].y, 450.0f);
            EXPECT_EQ(quad.corners[2].y, 510.0f);
            const glm::vec4 foot = k.bottom + (k.top - k.bottom) * 0.2f;
            const glm::vec4 head = k.bottom + (k.top - k.bottom) * 0.8f;
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_NEAR(quad.color[ch], foot[ch], 1e-5f);
                EXPECT_NEAR(quad.topColor[ch], head[ch], 1e-5f);
            }
        }
    }
}

}  // namespace
}  // namespace engine::ui
