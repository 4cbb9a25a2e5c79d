#pragma once
// A font baked into glyph atlases with stb_truetype, for labels: each weight at a few sizes, so that
// small text is drawn from a small atlas (thin strokes survive) and large text from a large one.
// The built-in default font pairs two faces shipped in the resources' "Fonts" folder: a plain face
// for body text (DejaVu Sans) and a rounded display face for bold text, which is what titles,
// buttons and figures use (Quicksand Bold); characters the display face lacks (stars, arrows, check
// marks) come from the body face. When the body face is missing the font is empty (every glyph
// zero-sized) and an error is logged once. Italic is drawn by shearing.
//
// Layout uses the metrics of the largest bake (kBakeSize pixels per em) whatever atlas draws, so
// sizes do not change with the screen. The character set is Latin-1 plus common punctuation,
// arrows, stars and check marks; other characters show as '?'.
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Overlay.h"

namespace engine::ui {

class Font {
  public:
    static constexpr float kBakeSize = 64.0f;  // the largest bake; layout metrics come from it

    struct Glyph {
        float advance = 0.0f;
        glm::vec2 offsetMin{0.0f};  // box relative to the pen on the baseline, y down (bake pixels)
        glm::vec2 offsetMax{0.0f};
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};
        bool visible = false;
    };

    // One weight at one size.
    struct Atlas {
        float bakeSize = 0.0f;
        std::shared_ptr<const Image> image;
        std::unordered_map<char32_t, Glyph> glyphs;
        // The glyph, '?' for one the font lacks, an empty one without either.
        const Glyph& glyph(char32_t cp) const;
    };

    // The process-wide default font, baked on first use.
    static const Font& builtin();
    // The regular (body) and bold (display) faces from files; the bold one borrows what it lacks
    // from the regular one, and is the regular one when its file is missing.
    static std::unique_ptr<Font> fromFiles(const std::string& regularPath, const std::string& boldPath);

    bool loaded() const { return loaded_; }
    // Metrics for layout (the largest bake).
    const Glyph& glyph(char32_t cp, bool bold) const;
    // The atlas to draw text whose em is `pixelSize` screen pixels: the smallest bake at least that
    // large (the largest for larger text).
    const Atlas& atlasFor(float pixelSize, bool bold) const;
    // Line metrics per em (the regular face's): ascent above, descent below the baseline (positive).
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineAdvance() const { return ascent_ + descent_ + lineGap_; }

  private:
    bool bake(const std::string& path, bool bold, const std::string& fallbackPath);

    bool loaded_ = false;
    float ascent_ = 0.8f;
    float descent_ = 0.2f;
    float lineGap_ = 0.0f;
    std::vector<Atlas> regular_;  // ascending bake sizes, the last at kBakeSize
    std::vector<Atlas> bold_;
};

}  // namespace engine::ui
