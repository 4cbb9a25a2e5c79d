#pragma once
// A font baked into glyph atlases (one per weight) with stb_truetype, for labels. The built-in
// default font is the Debian-packaged DejaVu Sans (regular and bold); when its files are missing the
// font is empty (every glyph zero-sized) and an error is logged once. Italic is drawn by shearing.
//
// Glyphs are baked at kBakeSize pixels per em and scaled to a label's size. The character set is
// Latin-1 plus common punctuation, arrows, stars and check marks; other characters show as '?'.
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Overlay.h"

namespace engine::ui {

class Font {
  public:
    static constexpr float kBakeSize = 48.0f;

    struct Glyph {
        float advance = 0.0f;
        glm::vec2 offsetMin{0.0f};  // box relative to the pen on the baseline, y down (bake pixels)
        glm::vec2 offsetMax{0.0f};
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};
        bool visible = false;
    };

    // The process-wide default font, baked on first use.
    static const Font& builtin();
    static std::unique_ptr<Font> fromFiles(const std::string& regularPath, const std::string& boldPath);

    bool loaded() const { return loaded_; }
    const Glyph& glyph(char32_t cp, bool bold) const;
    const std::shared_ptr<const Image>& atlas(bool bold) const { return bold ? boldAtlas_ : regularAtlas_; }
    // Line metrics per em (the regular face's): ascent above, descent below the baseline (positive).
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineAdvance() const { return ascent_ + descent_ + lineGap_; }

  private:
    bool bake(const std::string& path, bool bold);

    bool loaded_ = false;
    float ascent_ = 0.8f;
    float descent_ = 0.2f;
    float lineGap_ = 0.0f;
    std::unordered_map<char32_t, Glyph> regular_;
    std::unordered_map<char32_t, Glyph> bold_;
    std::shared_ptr<const Image> regularAtlas_;
    std::shared_ptr<const Image> boldAtlas_;
};

}  // namespace engine::ui
