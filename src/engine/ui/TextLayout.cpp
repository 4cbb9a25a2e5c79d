/*
 * Places glyphs in one pass over the runs, with a pen that moves on by each glyph's scaled
 * advance. When a glyph would cross the width, whatever follows the line's last space moves to a
 * new line and the pen moves back with it. A line is measured once it is closed, and the block's
 * size comes from the finished lines.
 */
#include "engine/ui/TextLayout.h"

#include "engine/ui/Font.h"

namespace engine::ui {

namespace {
// Takes the furthest right edge of a non-blank glyph, so inner spaces count through the x of what
// follows them and a line of blanks has width 0.
void finish(TextLine& line) {
    line.width = 0.0f;
    for (const PlacedGlyph& g : line.glyphs)
        if (g.cp != U' ' && g.cp != U'\t')
            line.width = std::max(line.width, g.x + g.advance);
}
}  // namespace

TextLayout TextLayout::build(const Font& font, const std::vector<TextRun>& runs, float fontSize,
                             float lineSpacing, bool wrap, float maxWidth) {
    TextLayout out;
    const float scale = fontSize / Font::kBakeSize;
    out.lineAdvance = font.lineAdvance() * fontSize;
    out.lineStep = out.lineAdvance * lineSpacing;
    out.ascent = font.ascent() * fontSize;
    const bool wrapping = wrap && maxWidth > 0.0f;
    bool any = false;
    for (const TextRun& r : runs)
        any = any || !r.text.empty();
    if (!any)
        return out;

    out.lines.emplace_back();
    float pen = 0.0f;
    long lastSpace = -1;
    std::size_t index = 0;
    for (const TextRun& run : runs) {
        for (char32_t cp : run.text) {
            // A line break uses up an index but places no glyph: in "a\nb" the b has index 2.
            const std::size_t at = index++;
            if (cp == U'\n') {
                finish(out.lines.back());
                out.lines.emplace_back();
                pen = 0.0f;
                lastSpace = -1;
                continue;
            }
            const float advance = font.glyph(cp, run.bold).advance * scale;
            TextLine* line = &out.lines.back();
            // A space never starts a new line; it may hang over the edge. An empty line accepts
            // any glyph, so a width narrower than one character still makes progress. The small
            // tolerance absorbs float rounding when the width equals a measured one.
            if (wrapping && cp != U' ' && !line->glyphs.empty() && pen + advance > maxWidth + 1e-3f) {
                TextLine next;
                if (lastSpace >= 0) {
                    const auto cut = static_cast<std::size_t>(lastSpace);
                    // With advances of 10 and a width of 50, "aaa bbb" breaks at the second b (pen
                    // 50): the first b moves from x 40 to 0, the pen goes to 10, and the old line
                    // keeps its space but measures 30.
                    next.glyphs.assign(line->glyphs.begin() + static_cast<long>(cut) + 1, line->glyphs.end());
                    line->glyphs.resize(cut + 1);
                    const float shift = next.glyphs.empty() ? 0.0f : next.glyphs.front().x;
                    for (PlacedGlyph& g : next.glyphs)
                        g.x -= shift;
                    pen -= shift;
                    if (next.glyphs.empty())
                        pen = 0.0f;
                } else {
                    pen = 0.0f;
                }
                finish(*line);
                out.lines.push_back(std::move(next));
                line = &out.lines.back();
                lastSpace = -1;
            }
            PlacedGlyph g;
            g.cp = cp;
            g.x = pen;
            g.advance = advance;
            g.bold = run.bold;
            g.italic = run.italic;
            g.color = run.color;
            g.index = at;
            line->glyphs.push_back(g);
            pen += advance;
            if (cp == U' ')
                lastSpace = static_cast<long>(line->glyphs.size()) - 1;
        }
    }
    finish(out.lines.back());
    for (const TextLine& l : out.lines)
        out.width = std::max(out.width, l.width);
    // There is at least one line here, so the subtraction cannot wrap. Three lines with an advance
    // of 20 and a spacing of 1.5 give 20 + 2 * 30 = 80.
    out.height = out.lineAdvance + out.lineStep * static_cast<float>(out.lines.size() - 1);
    return out;
}

}  // namespace engine::ui
