#pragma once
// A UI text: the built-in font at a size, bold and italic, a colour, one of nine alignments in its
// rectangle, wrapping at the rectangle's width, line spacing, and (when richText) the simple markup
// of RichText. Text that does not fit overflows the rectangle; it is not cut.
//
// Preferred sizes: preferredWidth() is the widest line without wrapping; preferredHeight() the height
// at the rectangle's current width (wrapping when on); preferredSize(w) both for a box of width w.
#include <glm/vec2.hpp>

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

class Font;

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Label : public Graphic, public LayoutSource {
  public:
    std::string text;
    float fontSize = 14.0f;
    bool bold = false;
    bool italic = false;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool richText = true;
    // Shifts the lines left by this many units (an input field keeps its caret in view with it).
    float horizontalScroll = 0.0f;

    const Font& font() const;
    std::vector<TextRun> runs() const;
    // The layout for a box of the given width (cached while nothing changes).
    const TextLayout& layoutFor(float width) const;

    float preferredWidth() const override;
    float preferredHeightForWidth(float width) const override;
    float preferredHeight() const;
    glm::vec2 preferredSize(float maxWidth) const;

    // Where the first line's character at `index` (code points) starts, in the label's local units,
    // as drawn in the current rectangle; the end of the line for an index past it.
    glm::vec2 caretPosition(std::size_t index) const;
    // Top-left of the text block within the local rectangle `frame` (alignment applied).
    glm::vec2 lineOrigin(const RectFrame& frame, const TextLayout& layout, std::size_t line) const;

    void emit(const DrawContext& context) override;
    bool loadProperties(const Json& props, std::string& error) override;

  private:
    bool overlapsClip(const DrawContext& context, const TextLayout& layout) const;

    struct CacheEntry {
        std::string text;
        float fontSize = 0, lineSpacing = 0, width = 0;
        bool bold = false, italic = false, wrap = false, rich = false, valid = false;
        TextLayout layout;
    };
    mutable CacheEntry cache_[2];
    mutable int nextSlot_ = 0;
};

}  // namespace engine::ui
