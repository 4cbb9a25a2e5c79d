#pragma once
// The simple markup of labels: <b>…</b>, <i>…</i> and <color=#RRGGBB>…</color> (or #RRGGBBAA),
// nestable; "&lt;" and "&gt;" stand for the characters < and >, so escaped text never opens a tag.
// Anything else that looks like a tag (unknown, malformed or unmatched) is shown as written.
#include <glm/vec4.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

struct TextRun {
    std::u32string text;
    bool bold = false;
    bool italic = false;
    std::optional<glm::vec4> color;  // absent: the label's colour

    bool operator==(const TextRun&) const = default;
};

class RichText {
  public:
    static std::vector<TextRun> parse(std::string_view markup, bool bold = false, bool italic = false);
    // The text without its markup, entities decoded.
    static std::string plainText(std::string_view markup);
    // One run of the text as written.
    static std::vector<TextRun> literal(std::string_view text, bool bold = false, bool italic = false);
};

}  // namespace engine::ui
