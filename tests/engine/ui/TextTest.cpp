#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

namespace engine::ui::testing {
namespace {

// Runs hold decoded code points; they are turned back into UTF-8 to compare with literals.
std::string plain(const TextRun& r) {
    return utf8::encode(r.text);
}

TEST(RichTextTest, ParsesTagsEntitiesAndLeavesTheRestAsWritten) {
    struct Case {
        const char* markup;
        std::string plainText;
    };
    // What the parser does not recognise is kept character for character, so a mistake in the
    // markup shows up on screen instead of swallowing text.
    const Case cases[] = {
        {"plain", "plain"},
        {"<b>bold</b> and <i>italic</i>", "bold and italic"},
        {"a &lt;b&gt; b", "a <b> b"},                      // escaped markup is shown, never opened
        {"<u>under</u>", "<u>under</u>"},                  // unknown tags stay
        {"</b>stray", "</b>stray"},                        // a close without an open stays
        {"<color=#12>x</color>", "<color=#12>x</color>"},  // malformed colour stays
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"&amp;lt;", "&amp;lt;"},  // only &lt; and &gt; are entities
    };
    for (const Case& k : cases)
        EXPECT_EQ(RichText::plainText(k.markup), k.plainText) << k.markup;
}

TEST(RichTextTest, RunsCarryNestedStyles) {
    // Each tag changes the style and so starts a new run: a plain, b bold, c bold and italic, d
    // with a colour added, e plain again once all tags are closed.
    const auto runs = RichText::parse("a<b>b<i>c<color=#1A73E8>d</color></i></b>e");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(plain(runs[0]), "a");
    EXPECT_FALSE(runs[0].bold);
    EXPECT_TRUE(runs[1].bold && !runs[1].italic);
    EXPECT_TRUE(runs[2].bold && runs[2].italic && !runs[2].color);
    ASSERT_TRUE(runs[3].color.has_value());
    // Channels are scaled from 0 to 255 down to 0 to 1: 0x1A is 26, about 0.102, and 0xE8 is 232,
    // about 0.910.
    EXPECT_NEAR(runs[3].color->x, 0x1A / 255.0f, 1e-6f);
    EXPECT_NEAR(runs[3].color->z, 0xE8 / 255.0f, 1e-6f);
    EXPECT_EQ(plain(runs[4]), "e");
    EXPECT_FALSE(runs[4].bold || runs[4].italic || runs[4].color);
}

TEST(RichTextTest, EscapedTagsInsideStyledRunsKeepTheStyle) {
    const auto runs = RichText::parse("<b>&lt;i&gt;</b>");
    // The entities become brackets without being read as a tag, and they do not split the run
    // either.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(plain(runs[0]), "<i>");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[0].italic);
}

class LabelTest : public UiFixture {
  protected:
    // Makes a new canvas on each call, so a test calls it once. The label belongs to its object,
    // and the pointer is just for changing it.
    Label* label(const std::string& text, glm::vec2 size, float fontSize = 20.0f) {
        Object* o = element("Label", &canvas()->object(), size);
        auto* l = o->addComponent<Label>();
        l->text = text;
        l->fontSize = fontSize;
        return l;
    }
};

TEST_F(LabelTest, TheBuiltInFontIsLoaded) {
    const Font& f = Font::builtin();
    ASSERT_TRUE(f.loaded());
    EXPECT_GT(f.glyph(U'A', false).advance, 0.0f);
    // Bold text is set in the display face, a face of its own, not the body face made heavier.
    EXPECT_GT(f.glyph(U'A', true).advance, 0.0f);
    EXPECT_NE(f.glyph(U'A', true).advance, f.glyph(U'A', false).advance);
    EXPECT_TRUE(f.glyph(U'\u2713', false).visible);  // check mark
    EXPECT_TRUE(f.glyph(U'\u2022', false).visible);  // bullet
    // What the display face lacks it borrows from the body face at the same size, never a '?'.
    for (char32_t cp : {U'\u2713', U'\u2605', U'\u2190'}) {
        EXPECT_TRUE(f.glyph(cp, true).visible) << static_cast<unsigned>(cp);
        EXPECT_FLOAT_EQ(f.glyph(cp, true).advance, f.glyph(cp, false).advance) << static_cast<unsigned>(cp);
    }
}

TEST_F(LabelTest, PreferredSizesFollowTheText) {
    Label* l = label("Hello", {1000, 100});
    const float one = l->preferredWidth();
    EXPECT_GT(one, 0.0f);
    l->text = "Hello Hello";
    // More than double, because the space between the words has a width too.
    EXPECT_GT(l->preferredWidth(), one * 2.0f);
    // A width of 0 asks for the height without wrapping, here one line.
    const float lineHeight = l->preferredHeightForWidth(0.0f);
    EXPECT_NEAR(lineHeight, Font::builtin().lineAdvance() * 20.0f, 1e-3f);
    l->text = "Hello\nHello";
    EXPECT_NEAR(l->preferredHeight(), lineHeight * 2.0f, 1e-3f);
    l->lineSpacing = 1.5f;
    // The first line counts once and the second is 1.5 line heights further down, so two lines
    // take 2.5.
    EXPECT_NEAR(l->preferredHeight(), lineHeight * 2.5f, 1e-3f);
    l->text = "";
    EXPECT_EQ(l->preferredWidth(), 0.0f);
    // Empty text has no height at all, not that of one empty line.
    EXPECT_EQ(l->preferredHeight(), 0.0f);
}

TEST_F(LabelTest, MarkupIsNotMeasuredButBoldIs) {
    Label* l = label("<b>Hi</b>", {1000, 100});
    const float withTags = l->preferredWidth();
    l->richText = false;
    EXPECT_GT(l->preferredWidth(), withTags);  // the tags themselves now show
    // The bold run is measured in the bold face.
    const Font& f = Font::builtin();
    const float bold = (f.glyph(U'H', true).advance + f.glyph(U'i', true).advance) / Font::kBakeSize * 20.0f;
    EXPECT_NEAR(withTags, bold, 0.05f);
    l->richText = true;
    l->text = "Hi";
    const float plain =
        (f.glyph(U'H', false).advance + f.glyph(U'i', false).advance) / Font::kBakeSize * 20.0f;
    EXPECT_NEAR(l->preferredWidth(), plain, 0.05f);
}

TEST_F(LabelTest, WrapsAtSpacesWithinTheWidth) {
    Label* l = label("one two three four five six seven", {120, 400});
    const float w = 120.0f;
    const TextLayout& layout = l->layoutFor(w);
    ASSERT_GT(layout.lines.size(), 2u);
    std::string rebuilt;
    for (const TextLine& line : layout.lines) {
        EXPECT_LE(line.width, w + 1e-3f);
        // Collecting the glyphs of all lines shows that wrapping loses nothing. As no line starts
        // with a space, the one at a break stays at the end of the line before.
        for (const PlacedGlyph& g : line.glyphs)
            utf8::append(rebuilt, g.cp);
        EXPECT_NE(line.glyphs.front().cp, U' ');  // no line starts with the space it broke at
    }
    EXPECT_EQ(rebuilt, "one two three four five six seven");
    // Without wrapping, one line, however long.
    l->wrap = false;
    EXPECT_EQ(l->layoutFor(w).lines.size(), 1u);
    // The wrapped preferred height is what the rectangle's width gives.
    l->wrap = true;
    // The label's rectangle is also 120 wide, so both heights come from the same wrapping.
    EXPECT_NEAR(l->preferredHeight(), layout.height, 1e-3f);
    const glm::vec2 box = l->preferredSize(120.0f);
    EXPECT_LE(box.x, 120.0f);
}

TEST_F(LabelTest, AWordLongerThanTheWidthBreaksBetweenCharacters) {
    // With no space to break at, the word has to be cut to respect the width.
    Label* l = label("Supercalifragilistic", {60, 400});
    const TextLayout& layout = l->layoutFor(60.0f);
    EXPECT_GT(layout.lines.size(), 1u);
    for (const TextLine& line : layout.lines)
        EXPECT_LE(line.width, 60.0f + 1e-3f);
}

TEST_F(LabelTest, AlignmentPlacesTheTextInItsRectangle) {
    Label* l = label("Hi", {200, 100});
    const float width = l->preferredWidth();
    struct Case {
        TextAlignment alignment;
        // The expected offsets are the free space, 200 less the text's width and 100 less its
        // height: none of it for upper left, half for the middle and all of it for lower right.
        float left;  // of the text block, local units from the rectangle's left (-100)
        float top;   // from the rectangle's top (50)
    };
    const float h = l->preferredHeightForWidth(0.0f);
    const Case cases[] = {
        {TextAlignment::UpperLeft, 0.0f, 0.0f},
        {TextAlignment::MiddleCenter, (200.0f - width) / 2, (100.0f - h) / 2},
        {TextAlignment::LowerRight, 200.0f - width, 100.0f - h},
    };
    for (const Case& k : cases) {
        l->alignment = k.alignment;
        const RectFrame f = UiRect::frameOf(l->object());
        const glm::vec2 origin = l->lineOrigin(f, l->layoutFor(200.0f), 0);
        EXPECT_NEAR(origin.x - f.min.x, k.left, 1e-3f) << static_cast<int>(k.alignment);
        // y points up, so the distance from the top is the rectangle's top less the line's origin.
        EXPECT_NEAR(f.max().y - origin.y, k.top, 1e-3f) << static_cast<int>(k.alignment);
    }
}

TEST_F(LabelTest, SmallAndLargeTextDrawFromAtlasesBakedNearTheirScreenSize) {
    const Font& f = Font::builtin();
    // Text is drawn from an atlas baked at its size or larger, so small text is shrunk, not
    // enlarged. A size of 200 gets the largest atlas, and bold has images of its own.
    const Font::Atlas& small = f.atlasFor(10.0f, false);
    const Font::Atlas& large = f.atlasFor(200.0f, false);
    EXPECT_GE(small.bakeSize, 10.0f);
    EXPECT_LT(small.bakeSize, large.bakeSize);
    EXPECT_EQ(large.bakeSize, Font::kBakeSize);
    EXPECT_NE(small.image, large.image);
    EXPECT_NE(f.atlasFor(10.0f, true).image, small.image);

    // The same label on a half-scale canvas uses the smaller atlas, at the same place and size.
    Label* l = label("Hi", {200, 100}, 30.0f);
    sw.frame();
    // A copy, so that the next frame's quads don't replace it.
    const auto full = quads();
    Canvas* c = l->object().getComponent<UiRect>()->canvas();
    c->constantScaleFactor = 0.5f;
    sw.frame();
    const auto half = quads();
    ASSERT_EQ(full.size(), half.size());
    EXPECT_EQ(full[0].texture, f.atlasFor(30.0f, false).image);
    // Size 30 at a scale of 0.5 covers 15 pixels, and it is the size on screen that picks the
    // atlas.
    EXPECT_EQ(half[0].texture, f.atlasFor(15.0f, false).image);
    EXPECT_NE(full[0].texture, half[0].texture);
    const float fullWidth = full[1].corners[1].x - full[0].corners[0].x;
    const float halfWidth = half[1].corners[1].x - half[0].corners[0].x;
    // Measured from the left of the first glyph to the right of the last. The two atlases were
    // baked at different sizes, so the widths may differ by up to a pixel.
    EXPECT_NEAR(halfWidth, fullWidth * 0.5f, 1.0f);
}

TEST_F(LabelTest, DrawsOneTexturedQuadPerVisibleGlyphInTheRunColour) {
    Label* l = label("A <color=#FF0000>B</color> C", {400, 100});
    l->color = {0, 0, 1, 0.5f};
    sw.frame();
    const auto q = quads();
    ASSERT_EQ(q.size(), 3u);  // spaces draw nothing
    for (const OverlayQuad& quad : q)
        EXPECT_EQ(quad.texture, Font::builtin().atlasFor(20.0f, false).image);  // 20 pixels on screen
    EXPECT_EQ(q[0].color, glm::vec4(0, 0, 1, 0.5f));
    // The tag replaces the red, green and blue parts but keeps the label's alpha of 0.5, so
    // coloured words fade along with the rest.
    EXPECT_EQ(q[1].color, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_LT(q[0].corners[1].x, q[1].corners[0].x + 1e-3f);  // left to right
    // Italic glyphs lean: the top edge sits further right than the bottom.
    l->text = "<i>I</i>";
    sw.frame();
    ASSERT_EQ(quads().size(), 1u);
    // Corner 3 is the top left and corner 0 the bottom left; in an upright glyph their x would be
    // equal.
    EXPECT_GT(quads()[0].corners[3].x, quads()[0].corners[0].x);
}

}  // namespace
}  // namespace engine::ui::testing
