#pragma once
// The layout and pixel facts a screenshot test checks of what it shows, for any reasonable style:
// an element lies inside the screen or inside its card, two elements do not overlap, a label's text
// is there and fits its rectangle, an element's colour is what is drawn at a point of it.
//
// Rectangles are the UI toolkit's screen bounds in drawable pixels (bottom-left origin), as
// RectFrame::screenBounds gives them: x0, y0, x1, y1. A captured Image has its first row on top.
#include <gtest/gtest.h>

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRect.h"

namespace engine::testing {

inline glm::vec4 BoxOf(const Object& element) {
    return ui::UiRect::frameOf(element).screenBounds();
}
inline glm::vec4 BoxOf(const Image& screen) {
    return {0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

inline std::string Describe(const glm::vec4& b) {
    std::ostringstream out;
    out << "(" << b.x << ", " << b.y << ")-(" << b.z << ", " << b.w << ")";
    return out.str();
}

// `inner` lies within `outer`, give or take `slack` pixels.
inline ::testing::AssertionResult Inside(const glm::vec4& inner, const glm::vec4& outer, float slack = 1.0f) {
    if (inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.z <= outer.z + slack &&
        inner.w <= outer.w + slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(inner) << " is not inside " << Describe(outer);
}
// `a` and `b` share no more than a `slack`-pixel seam.
inline ::testing::AssertionResult Apart(const glm::vec4& a, const glm::vec4& b, float slack = 1.0f) {
    const bool overlap = a.x < b.z - slack && b.x < a.z - slack && a.y < b.w - slack && b.y < a.w - slack;
    if (!overlap)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(a) << " overlaps " << Describe(b);
}
inline ::testing::AssertionResult Inside(const Object& inner, const Object& outer, float slack = 1.0f) {
    return Inside(BoxOf(inner), BoxOf(outer), slack) << " (" << inner.name() << " in " << outer.name() << ")";
}
inline ::testing::AssertionResult OnScreen(const Object& element, const Image& screen) {
    const glm::vec4 b = BoxOf(element);
    if (b.z - b.x < 1.0f || b.w - b.y < 1.0f)
        return ::testing::AssertionFailure() << element.name() << " has no area: " << Describe(b);
    return Inside(b, BoxOf(screen)) << " (" << element.name() << " on the screen)";
}
inline ::testing::AssertionResult Apart(const Object& a, const Object& b, float slack = 1.0f) {
    return Apart(BoxOf(a), BoxOf(b), slack) << " (" << a.name() << " and " << b.name() << ")";
}

// Where a label's laid-out text is drawn: the bounds of its lines, alignment applied.
inline glm::vec4 TextBoxOf(const ui::Label& label) {
    const ui::RectFrame frame = ui::UiRect::frameOf(label.object());
    const ui::TextLayout& layout = label.layoutFor(frame.size.x);
    const float top = label.lineOrigin(frame, layout, 0).y;
    float left = frame.max().x, right = frame.min.x;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const float x = label.lineOrigin(frame, layout, i).x;
        left = std::min(left, x);
        right = std::max(right, x + layout.lines[i].width);
    }
    const glm::vec2 a = frame.screenPoint({left, top - layout.height});
    const glm::vec2 b = frame.screenPoint({right, top});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The label shows text, its lines are no wider than its rectangle, and the text as drawn lies inside
// `within` (by default the element holding the label): a label's text overflows rather than being
// cut, so text that does not fit is drawn outside its box.
inline ::testing::AssertionResult TextFits(const ui::Label& label, const Object* within = nullptr,
                                           float slack = 2.0f) {
    const std::string& name = label.object().name();
    if (label.text.empty())
        return ::testing::AssertionFailure() << name << " shows no text";
    const ui::RectFrame frame = ui::UiRect::frameOf(label.object());
    const ui::TextLayout& layout = label.layoutFor(frame.size.x);
    if (layout.width > frame.size.x + slack)
        return ::testing::AssertionFailure()
               << name << " \"" << label.text << "\" needs " << layout.width << " wide in " << frame.size.x;
    if (!within)
        within = label.object().parent();
    if (!within)
        return ::testing::AssertionSuccess();
    return Inside(TextBoxOf(label), BoxOf(*within), slack)
           << " (the text of " << name << " \"" << label.text << "\" in " << within->name() << ")";
}

// The active controls (buttons, sliders, fields: what takes a press) under `root`, itself included,
// each inside the screen and none over another.
inline ::testing::AssertionResult ControlsOnScreenApart(const Object& root, const Image& screen) {
    std::vector<const Object*> seen;
    for (const ui::Selectable* control : root.getComponentsInChildren<ui::Selectable>()) {
        if (!control->isInteractable())
            continue;  // a faded bar behind a panel: nothing there can be pressed
        const Object& o = control->object();
        if (const auto r = OnScreen(o, screen); !r)
            return r;
        for (const Object* other : seen)
            if (const auto r = Apart(o, *other); !r)
                return r;
        seen.push_back(&o);
    }
    return ::testing::AssertionSuccess();
}

// A dialog with a message and two buttons: the dialog on the screen, the three inside it and none
// over another, the message's text inside the dialog.
inline void ExpectDialogLaidOut(const Object& dialog, const ui::Label& message, const Object& first,
                                const Object& second, const Image& screen) {
    EXPECT_TRUE(OnScreen(dialog, screen));
    const Object& text = message.object();
    for (const Object* part : {&text, &first, &second})
        EXPECT_TRUE(Inside(*part, dialog));
    EXPECT_TRUE(Apart(first, second));
    EXPECT_TRUE(Apart(text, first));
    EXPECT_TRUE(Apart(text, second));
    EXPECT_TRUE(TextFits(message, &dialog));
}

// The colour drawn at a drawable pixel (bottom-left origin), clamped into the image.
inline glm::ivec3 ColourAtPixel(const Image& img, glm::vec2 p) {
    const int x = glm::clamp(static_cast<int>(std::lround(p.x)), 0, img.width - 1);
    const int y = glm::clamp(img.height - 1 - static_cast<int>(std::lround(p.y)), 0, img.height - 1);
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}
// The colour drawn at a fraction of an element's bounds, from its bottom-left corner.
inline glm::ivec3 ColourAt(const Image& img, const Object& element, glm::vec2 fraction) {
    const glm::vec4 b = BoxOf(element);
    return ColourAtPixel(img, {b.x + (b.z - b.x) * fraction.x, b.y + (b.w - b.y) * fraction.y});
}
// Whether two colours differ by more than `by` in some channel.
inline bool Differ(glm::ivec3 a, glm::ivec3 b, int by = 24) {
    const glm::ivec3 d = glm::abs(a - b);
    return d.x > by || d.y > by || d.z > by;
}

}  // namespace engine::testing
