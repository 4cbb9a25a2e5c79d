/*
 * Lays out a label's text, measures it for layouts and turns its visible glyphs into textured
 * quads. Measuring, caret placement and drawing all take their TextLayout from layoutFor(), which
 * builds it from runs() or finds it in a small cache. lineOrigin() then places the lines in a
 * rectangle whose y points up; caretPosition() and emit() both use it, so the caret lines up with
 * the drawn text. The public fields can be changed freely, since the cache compares them on each
 * call.
 */
#include "engine/ui/Label.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

namespace {
constexpr float kItalicShear = 0.2f;
}

const Font& Label::font() const {
    return Font::builtin();
}

std::vector<TextRun> Label::runs() const {
    return richText ? RichText::parse(text, bold, italic) : RichText::literal(text, bold, italic);
}

// The reference points into the cache, and a later call with another width or changed fields may
// overwrite it, so finish with it first. The font is not in the key because font() has one answer
// for all labels.
const TextLayout& Label::layoutFor(float width) const {
    const bool wraps = wrap && width > 0.0f;
    // Width has no effect without wrapping, so it is stored as 0 and any width finds the same
    // entry. With wrap on, a width of 0 or less also gives the unwrapped layout.
    const float key = wraps ? width : 0.0f;
    for (CacheEntry& e : cache_) {
        if (e.valid && e.text == text && e.fontSize == fontSize && e.lineSpacing == lineSpacing &&
            e.width == key && e.bold == bold && e.italic == italic && e.wrap == wraps && e.rich == richText)
            return e.layout;
    }
    // Slots are replaced in turn, so a label asked alternately for its unwrapped width and its
    // wrapped height keeps both layouts.
    CacheEntry& e = cache_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % 2;
    // The values follow the member order of CacheEntry; two swapped floats or bools would still
    // compile but break the match above.
    e = CacheEntry{text,        fontSize,
                   lineSpacing, key,
                   bold,        italic,
                   wraps,       richText,
                   true,        TextLayout::build(font(), runs(), fontSize, lineSpacing, wraps, key)};
    return e.layout;
}

float Label::preferredWidth() const {
    return layoutFor(0.0f).width;
}
float Label::preferredHeightForWidth(float width) const {
    return layoutFor(width).height;
}

float Label::preferredHeight() const {
    return preferredHeightForWidth(wrap ? UiRect::frameOf(object()).size.x : 0.0f);
}

glm::vec2 Label::preferredSize(float maxWidth) const {
    const TextLayout& l = layoutFor(maxWidth);
    return {l.width, l.height};
}

glm::vec2 Label::lineOrigin(const RectFrame& frame, const TextLayout& layout, std::size_t line) const {
    const int a = static_cast<int>(alignment);
    // The enum runs in rows of three: MiddleRight is 5, giving column 2 and row 1. Reordering its
    // values would move the text.
    const int column = a % 3;
    const int row = a / 3;
    const float top = frame.max().y;
    float y = top;
    // A layout 40 high in a frame 100 high starts 30 below the top; one taller than the frame
    // spills equally over both edges.
    if (row == 1)
        y = top - (frame.size.y - layout.height) * 0.5f;
    if (row == 2)
        y = frame.min.y + layout.height;
    const float lineWidth = line < layout.lines.size() ? layout.lines[line].width : 0.0f;
    float x = frame.min.x;
    if (column == 1)
        x = frame.min.x + (frame.size.x - lineWidth) * 0.5f;
    if (column == 2)
        x = frame.max().x - lineWidth;
    x -= horizontalScroll;
    return {x, y - layout.lineStep * static_cast<float>(line)};
}

glm::vec2 Label::caretPosition(std::size_t index) const {
    const RectFrame frame = UiRect::frameOf(object());
    const TextLayout& layout = layoutFor(frame.size.x);
    glm::vec2 origin = lineOrigin(frame, layout, 0);
    // An empty layout has no height to align, so one line's height is used to put the caret where
    // a first line would start.
    if (layout.lines.empty()) {
        TextLayout empty;
        empty.height = layout.lineAdvance;
        return lineOrigin(frame, empty, 0);
    }
    const TextLine& line = layout.lines.front();
    // An index without a glyph of its own lands on the next glyph that has one.
    for (const PlacedGlyph& g : line.glyphs)
        if (g.index >= index)
            return {origin.x + g.x, origin.y};
    return {origin.x + (line.glyphs.empty() ? 0.0f : line.glyphs.back().x + line.glyphs.back().advance),
            origin.y};
}

bool Label::overlapsClip(const DrawContext& context, const TextLayout& layout) const {
    // The text block (which may overflow the rectangle) against the clip, in screen space.
    RectFrame block = context.frame;
    const float top = lineOrigin(context.frame, layout, 0).y;
    glm::vec2 lo{block.min.x, std::min(block.min.y, top - layout.height)};
    glm::vec2 hi{block.max().x, std::max(block.max().y, top)};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const float x = lineOrigin(context.frame, layout, i).x;
        lo.x = std::min(lo.x, x);
        hi.x = std::max(hi.x, x + layout.lines[i].width + fontSize);  // italic lean and glyph overhang
    }
    // Half a font size is added on each side, so glyphs reaching past their line box do not make
    // the label vanish early.
    block.min = lo - glm::vec2(fontSize * 0.5f);
    block.size = hi - lo + glm::vec2(fontSize);
    const glm::vec4 b = block.screenBounds();
    const glm::vec4& c = context.clip;
    // The clip holds min x, min y, max x, max y; a block that merely touches its edge counts as
    // outside.
    return b.z > c.x && b.x < c.z && b.w > c.y && b.y < c.w;
}

void Label::emit(const DrawContext& context) {
    if (text.empty())
        return;
    const Font& f = font();
    const RectFrame& frame = context.frame;
    const TextLayout& layout = layoutFor(frame.size.x);
    if (context.clipped && !overlapsClip(context, layout))
        return;
    // The atlas baked nearest above the size the text has on screen.
    const float pixelsPerUnit = glm::length(glm::vec2(frame.toScreen[1]));
    const Font::Atlas* atlases[2] = {&f.atlasFor(fontSize * pixelsPerUnit, false),
                                     &f.atlasFor(fontSize * pixelsPerUnit, true)};
    const glm::vec4 base = drawColor();
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const glm::vec2 origin = lineOrigin(frame, layout, li);
        const float baseline = origin.y - layout.ascent;
        for (const PlacedGlyph& pg : layout.lines[li].glyphs) {
            const Font::Atlas& atlas = *atlases[pg.bold ? 1 : 0];
            const Font::Glyph& g = atlas.glyph(pg.cp);
            // Glyph offsets are in baked units: an atlas baked at 32 for a font size of 16 gives
            // 0.5. They count downwards from the baseline, hence the subtractions below.
            const float scale = fontSize / atlas.bakeSize;
            if (!g.visible)
                continue;
            const float x0 = origin.x + pg.x + g.offsetMin.x * scale;
            const float x1 = origin.x + pg.x + g.offsetMax.x * scale;
            const float yTop = baseline - g.offsetMin.y * scale;
            const float yBottom = baseline - g.offsetMax.y * scale;
            // The shift grows with distance from the baseline: an edge 10 units above it moves 2
            // right, one below it moves left.
            const float shearTop = pg.italic ? (yTop - baseline) * kItalicShear : 0.0f;
            const float shearBottom = pg.italic ? (yBottom - baseline) * kItalicShear : 0.0f;
            const glm::vec2 corners[4] = {{x0 + shearBottom, yBottom},
                                          {x1 + shearBottom, yBottom},
                                          {x1 + shearTop, yTop},
                                          {x0 + shearTop, yTop}};
            glm::vec4 c = base;
            // A markup colour replaces the base rgb but still takes the tint, and its alpha is
            // scaled by the base alpha so that coloured runs fade with the rest.
            if (pg.color)
                c = {pg.color->x * tint.x, pg.color->y * tint.y, pg.color->z * tint.z, pg.color->w * base.w};
            context.quad(corners, c, atlas.image, g.uvMin, g.uvMax);
        }
    }
}

bool Label::loadProperties(const Json& p, std::string& error) {
    return loadGraphicProperties(p, error) && props::readString(p, "text", text, error) &&
           props::readFloat(p, "fontSize", fontSize, error) && props::readBool(p, "bold", bold, error) &&
           props::readBool(p, "italic", italic, error) && props::readBool(p, "wrap", wrap, error) &&
           props::readFloat(p, "lineSpacing", lineSpacing, error) &&
           props::readBool(p, "richText", richText, error) &&
           props::readEnum(p, "alignment", alignment,
                           {{"UpperLeft", TextAlignment::UpperLeft},
                            {"UpperCenter", TextAlignment::UpperCenter},
                            {"UpperRight", TextAlignment::UpperRight},
                            {"MiddleLeft", TextAlignment::MiddleLeft},
                            {"MiddleCenter", TextAlignment::MiddleCenter},
                            {"MiddleRight", TextAlignment::MiddleRight},
                            {"LowerLeft", TextAlignment::LowerLeft},
                            {"LowerCenter", TextAlignment::LowerCenter},
                            {"LowerRight", TextAlignment::LowerRight}},
                           error);
}

}  // namespace engine::ui
