/*
 * Turns label markup into runs of equally styled text in one pass over the decoded code points.
 * Plain characters gather in a pending buffer, and each accepted tag first flushes that buffer
 * under the style in force, then changes the style. plainText goes through the same parser and
 * joins the runs, while literal skips it.
 */
#include "engine/ui/RichText.h"

#include "engine/ui/Properties.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {

namespace {
// Depths rather than flags, so closing the inner of two nested bold tags leaves the text bold; the
// last colour is the one in force.
struct State {
    int bold = 0;
    int italic = 0;
    std::vector<glm::vec4> colors;
};

void put(std::vector<TextRun>& runs, const State& s, bool baseBold, bool baseItalic,
         std::u32string_view text) {
    if (text.empty())
        return;
    TextRun style;
    style.bold = baseBold || s.bold > 0;
    style.italic = baseItalic || s.italic > 0;
    if (!s.colors.empty())
        style.color = s.colors.back();
    // Merging keeps neighbouring runs distinct in style, so an empty bold pair between two letters
    // does not split them into two runs.
    if (!runs.empty() && runs.back().bold == style.bold && runs.back().italic == style.italic &&
        runs.back().color == style.color) {
        runs.back().text += text;
        return;
    }
    style.text = text;
    runs.push_back(std::move(style));
}

bool startsWith(std::u32string_view s, std::size_t at, std::u32string_view prefix) {
    return s.substr(at, prefix.size()) == prefix;
}
}  // namespace

std::vector<TextRun> RichText::parse(std::string_view markup, bool bold, bool italic) {
    const std::u32string s = utf8::decode(markup);
    std::vector<TextRun> runs;
    State st;
    std::u32string pending;
    auto flush = [&] {
        put(runs, st, bold, italic, pending);
        pending.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == U'&') {
            if (startsWith(s, i, U"&lt;")) {
                // Goes straight to the pending text, so the decoded character is never looked at
                // as the start of a tag.
                pending += U'<';
                i += 4;
                continue;
            }
            if (startsWith(s, i, U"&gt;")) {
                pending += U'>';
                i += 4;
                continue;
            }
        }
        if (s[i] == U'<') {
            const std::size_t close = s.find(U'>', i);
            if (close != std::u32string::npos) {
                const std::u32string tag = s.substr(i + 1, close - i - 1);
                bool taken = true;
                if (tag == U"b") {
                    flush();
                    ++st.bold;
                } else if (tag == U"/b" && st.bold > 0) {
                    flush();
                    --st.bold;
                } else if (tag == U"i") {
                    flush();
                    ++st.italic;
                } else if (tag == U"/i" && st.italic > 0) {
                    flush();
                    --st.italic;
                } else if (tag == U"/color" && !st.colors.empty()) {
                    flush();
                    st.colors.pop_back();
                } else if (tag.starts_with(U"color=")) {
                    // Drops the six characters of the prefix; a colour that does not parse leaves
                    // the style alone and the tag visible.
                    auto c = props::parseHexColor(utf8::encode(tag.substr(6)));
                    if (c) {
                        flush();
                        st.colors.push_back(*c);
                    } else {
                        taken = false;
                    }
                } else {
                    taken = false;
                }
                if (taken) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // A refused tag gives up only its opening bracket here and scanning resumes at the next
        // character, so a real tag inside it still counts.
        pending += s[i];
        ++i;
    }
    flush();
    return runs;
}

std::string RichText::plainText(std::string_view markup) {
    std::u32string all;
    for (const TextRun& r : parse(markup))
        all += r.text;
    return utf8::encode(all);
}

std::vector<TextRun> RichText::literal(std::string_view text, bool bold, bool italic) {
    std::vector<TextRun> runs;
    if (text.empty())
        return runs;
    TextRun r;
    r.text = utf8::decode(text);
    r.bold = bold;
    r.italic = italic;
    runs.push_back(std::move(r));
    return runs;
}

}  // namespace engine::ui
