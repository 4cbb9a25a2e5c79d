/*
 * Draws a rounded panel from one shared picture of a disc: its quarters make the corners, its
 * centre lines the edges, and the middle is plain colour. Drawing starts from the frame and the
 * limited radius, splits the panel into three rows and three columns, and colours each part by its
 * height. Nothing is kept between draws except the disc, so a changed radius or colour shows at
 * the next emit.
 */
#include "engine/ui/RoundedPicture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Overlay.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Properties.h"

namespace engine::ui {

// The static initialiser runs at the first call only, and all panels then share the same picture.
std::shared_ptr<const engine::Image> RoundedPicture::Disc() {
    static const std::shared_ptr<const engine::Image> disc = [] {
        constexpr int size = 128;
        auto image = std::make_shared<engine::Image>();
        image->width = size;
        image->height = size;
        image->rgba.resize(static_cast<std::size_t>(size * size * 4));
        const float r = size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - r;
                const float dy = static_cast<float>(y) + 0.5f - r;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The edge fades over one pixel, measured from pixel centres. With r = 64, a
                // centre 63.25 from the middle gets 0.75, stored as 191.
                const float a = std::clamp(r - d, 0.0f, 1.0f);
                const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
                image->rgba[i] = image->rgba[i + 1] = image->rgba[i + 2] = 255;
                image->rgba[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
            }
        return image;
    }();
    return disc;
}

void RoundedPicture::emit(const engine::ui::DrawContext& context) {
    const glm::vec2 min = context.frame.min;
    const glm::vec2 max = context.frame.max();
    const glm::vec2 size = max - min;
    // Half the shorter side is the limit so that opposite corners cannot overlap: a 100 x 40 panel
    // with radius 24 uses 20, and its middle row is then empty.
    const float r = std::clamp(radius, 0.0f, std::min(size.x, size.y) * 0.5f);
    const glm::vec4 top = drawColor();
    const glm::vec4 bottom = bottomColor.w >= 0.0f ? bottomColor * tint : top;
    auto colorAt = [&](float y) {
        const float f = size.y > 0.0f ? (y - min.y) / size.y : 1.0f;
        return bottom + (top - bottom) * f;
    };
    const auto disc = Disc();
    // A shaded panel's straight middle row reads as a gradient: in bands of their middle colour, or,
    // where one band's colour differs from the next by at most two steps of eight bits (so that
    // nothing tells the two apart), as one quad whose colour runs from its foot to its head.
    constexpr int kBands = 32;
    // Taken over the whole height although the bands divide only the middle row, so it never
    // understates their difference. A change of 48 steps gives 1.5 per band and counts as smooth;
    // 64 gives 2 and is drawn in bands.
    const glm::vec4 change = glm::abs(colorAt(max.y) - colorAt(min.y)) / static_cast<float>(kBands);
    const bool smooth = std::max({change.x, change.y, change.z, change.w}) * 255.0f <= 1.5f;
    // Columns and rows of the nine parts: corner, middle, corner. Image v runs top to bottom.
    const float xs[4] = {min.x, min.x + r, max.x - r, max.x};
    const float ys[4] = {min.y, min.y + r, max.y - r, max.y};
    // The repeated 0.5 makes the middle parts sample the disc's centre line, which stretches
    // without bending.
    const float us[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    const float vs[4] = {1.0f, 0.5f, 0.5f, 0.0f};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const glm::vec2 a{xs[col], ys[row]};
            const glm::vec2 b{xs[col + 1], ys[row + 1]};
            if (b.x - a.x <= 0.0f || b.y - a.y <= 0.0f)
                continue;
            // Rows count upwards but v runs downwards, so the smaller v comes from row + 1.
            const glm::vec2 uvMin{us[col], vs[row + 1]}, uvMax{us[col + 1], vs[row]};
            const auto image = row == 1 && col == 1 ? nullptr : disc;
            if (row != 1 || bottomColor.w < 0.0f) {
                context.quad(a, b, colorAt((a.y + b.y) * 0.5f), image, uvMin, uvMax);
            } else if (smooth) {
                context.shadedQuad(a, b, colorAt(a.y), colorAt(b.y), image, uvMin, uvMax);
            } else {
                for (int k = 0; k < kBands; ++k) {
                    const float y0 = a.y + (b.y - a.y) * static_cast<float>(k) / static_cast<float>(kBands);
                    const float y1 =
                        a.y + (b.y - a.y) * static_cast<float>(k + 1) / static_cast<float>(kBands);
                    // In the middle row both v values are 0.5, so every band can use the same
                    // coordinates.
                    context.quad({a.x, y0}, {b.x, y1}, colorAt((y0 + y1) * 0.5f), image, {uvMin.x, uvMin.y},
                                 {uvMax.x, uvMax.y});
                }
            }
        }
}

bool RoundedPicture::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    return loadGraphicProperties(p, error) && engine::ui::props::readFloat(p, "radius", radius, error) &&
           engine::ui::props::readColor(p, "bottomColor", bottomColor, error);
}

}  // namespace engine::ui
