#pragma once
// Lays out styled runs in lines: explicit line breaks, and with wrapping, breaks at the last space
// that keeps the line within the width (a word longer than the width is broken between characters).
// Spaces at the end of a line do not count towards its width. Sizes are in the label's units.
//
// Height of n lines: one line advance for the first and lineAdvance x lineSpacing for each further
// line; an empty text has no lines and no height.
#include <glm/vec4.hpp>

#include <optional>
#include <vector>

#include "engine/ui/RichText.h"

namespace engine::ui {

class Font;

struct PlacedGlyph {
    char32_t cp = 0;
    float x = 0.0f;  // pen position from the line's start
    float advance = 0.0f;
    bool bold = false;
    bool italic = false;
    std::optional<glm::vec4> color;
    std::size_t index = 0;  // position in the text (code points, markup excluded)
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0.0f;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0.0f;  // the widest line
    float height = 0.0f;
    float lineAdvance = 0.0f;  // one line, without spacing
    float lineStep = 0.0f;     // from one baseline to the next
    float ascent = 0.0f;

    // maxWidth <= 0 lays out without wrapping.
    static TextLayout build(const Font& font, const std::vector<TextRun>& runs, float fontSize,
                            float lineSpacing, bool wrap, float maxWidth);
};

}  // namespace engine::ui
