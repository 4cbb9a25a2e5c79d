/*
 * Checks how VerticalLayout stacks children in a column and how SizeFitter sizes a label to its
 * text. Tests add text blocks and dividers to the content object, run a frame so that the layout
 * is applied, and then compare edges and sizes with values worked out from padding, spacing and
 * the label's own measurements. The y axis points up, so the stack starts near 960 and each
 * further child has a smaller y.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/VerticalLayout.h"

namespace engine::ui::testing {
namespace {

// A 300-wide content column anchored at the top of the screen, as a document view fills one.
class LayoutTest : public UiFixture {
  protected:
    // Anchor and pivot both lie on the top edge, so the column grows downwards from a fixed top.
    // The padding reads left, right, top, bottom: 300 less 10 and 10 leaves 280 for the children.
    // The height starts at 0 and is filled in by fitContent.
    void SetUp() override {
        Canvas* c = canvas();
        content = element("Content", &c->object(), {300, 0}, {0, 0}, {0.5f, 1});
        rectOf(*content).pivot = {0.5f, 1};
        layout = content->addComponent<VerticalLayout>();
        layout->padding = {10, 10, 20, 5};
        layout->spacing = 4;
        layout->fitContent = true;
    }
    Label* textBlock(const std::string& text, float fontSize, float bottomSpacing) {
        Object* o = element("TextBlock", content, {0, 0});
        auto* l = o->addComponent<Label>();
        l->text = text;
        l->fontSize = fontSize;
        l->raycastTarget = false;
        // The spacing below a block is part of its minimum height: a size of 28 with 16 below
        // gives at least 44. Text that needs more than that takes its preferred height instead.
        o->addComponent<LayoutElement>()->minHeight = fontSize + bottomSpacing;
        return l;
    }
    Object* divider() {
        Object* o = element("Divider", content, {0, 0});
        o->addComponent<Picture>()->color = {0.09f, 0.11f, 0.15f, 0.12f};
        auto* e = o->addComponent<LayoutElement>();
        e->preferredHeight = 20;
        e->minHeight = 20;
        return o;
    }
    // Corner 3 is on the top edge and corner 0 on the bottom edge.
    float top(Object* o) { return o->getComponent<UiRect>()->frame().screenCorners()[3].y; }
    float bottom(Object* o) { return o->getComponent<UiRect>()->frame().screenCorners()[0].y; }

    Object* content = nullptr;
    VerticalLayout* layout = nullptr;
};

TEST_F(LayoutTest, StacksChildrenTopDownAtTheirPreferredHeights) {
    Label* heading = textBlock("Heading", 28, 16);
    Object* line = divider();
    Label* paragraph =
        textBlock("A paragraph long enough to wrap over several lines in a column this narrow.", 20, 12);
    sw.frame();

    const float h1 = heading->preferredHeightForWidth(280);
    const float h3 = paragraph->preferredHeightForWidth(280);
    EXPECT_EQ(h1, Font::builtin().lineAdvance() * 28);  // one line
    ASSERT_GT(h3, 3 * 20.0f);                           // it wrapped
    // Each block gets the larger of its text height and its minimum, 28 + 16 and 20 + 12 here.
    const float expectedHeights[] = {std::max(h1, 44.0f), 20.0f, std::max(h3, 32.0f)};
    Object* children[] = {&heading->object(), line, &paragraph->object()};

    float y = 960.0f - 20.0f;  // below the top padding
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(top(children[i]), y, 1e-3f) << i;
        EXPECT_NEAR(top(children[i]) - bottom(children[i]), expectedHeights[i], 1e-3f) << i;
        EXPECT_NEAR(rectOf(*children[i]).size().x, 280.0f, 1e-3f) << i;  // the width less the padding
        y -= expectedHeights[i] + 4.0f;
    }
    // The content grew downwards to hold them all.
    EXPECT_NEAR(rectOf(*content).size().y,
                20 + expectedHeights[0] + expectedHeights[1] + expectedHeights[2] + 8 + 5, 1e-3f);
    // The top must stay put while the height changes, which the pivot on the top edge provides.
    EXPECT_NEAR(top(content), 960.0f, 1e-3f);
}

TEST_F(LayoutTest, MinimumHeightWinsOverAShorterText) {
    Label* small = textBlock("x", 10, 30);
    sw.frame();
    // The minimum is 10 + 30, more than one line of size 10 needs.
    EXPECT_NEAR(rectOf(small->object()).size().y, 40.0f, 1e-3f);
}

TEST_F(LayoutTest, InactiveAndIgnoredChildrenTakeNoRoom) {
    Object* a = divider();
    Object* hidden = divider();
    hidden->setActive(false);
    Object* ignored = divider();
    ignored->getComponent<LayoutElement>()->ignoreLayout = true;
    Object* b = divider();
    sw.frame();
    // One divider of 20 and one gap of 4. A skipped child must drop its gap as well as its height,
    // or b would sit lower.
    EXPECT_NEAR(top(a) - top(b), 24.0f, 1e-3f);
    EXPECT_NEAR(rectOf(*content).size().y, 20 + 20 + 4 + 20 + 5, 1e-3f);
}

TEST_F(LayoutTest, ASizeFitterGrowsALabelToItsText) {
    Canvas* c = canvas(1, "Other");
    Object* o = element("Toast", &c->object(), {100, 10});
    auto* l = o->addComponent<Label>();
    l->text = "Rewards have been delivered.";
    l->fontSize = 46;
    auto* fitter = o->addComponent<SizeFitter>();
    // Just the width is switched on here, yet the height is expected to fit too, so height fitting
    // is on by default. The result is one line high, since the width grows past the initial 100
    // before the text would wrap.
    fitter->fitWidth = true;
    sw.frame();
    EXPECT_NEAR(rectOf(*o).size().x, l->preferredWidth(), 1e-3f);
    EXPECT_NEAR(rectOf(*o).size().y, Font::builtin().lineAdvance() * 46, 1e-3f);
}

}  // namespace
}  // namespace engine::ui::testing
