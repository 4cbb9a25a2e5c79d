#include "online/application/login/LegalText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "online/support/UnicodeSpace.h"

namespace online {
namespace {

// Knows the ASCII white space characters only. A no-break space does not count, which is why
// NormalizeInlineText turns it into a plain space before the text is trimmed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Changes ASCII letters alone; the bytes of multi-byte UTF-8 characters pass through as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Expects a code point up to 0x10FFFF that is no surrogate half, which ReferenceValue ensures. The
// first byte carries the length mark and the top bits, each later byte six more bits: 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The names are matched exactly, case included. A new entry needs the array size raised and a name
// no longer than MaxReferenceLength, or DecodeHtmlEntities never finds its ";".
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 32> NamedReferences{{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},  {"middot", 0xB7},
    {"sect", 0xA7},    {"para", 0xB6},    {"deg", 0xB0},     {"euro", 0x20AC},  {"pound", 0xA3},
    {"yen", 0xA5},     {"cent", 0xA2},    {"times", 0xD7},   {"divide", 0xF7},  {"plusmn", 0xB1},
    {"shy", 0xAD},     {"emsp", 0x2003},
}};

// The longest reference name or number we look at; anything longer is not a reference.
constexpr std::size_t MaxReferenceLength = 10;

// The code point of the reference whose body (between "&" and ";") is `body`, or absent.
std::optional<std::uint32_t> ReferenceValue(std::string_view body) {
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return std::nullopt;
        std::uint32_t value = 0;
        for (char c : digits) {
            std::uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<std::uint32_t>(c - '0');
            else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f')
                d = static_cast<std::uint32_t>(Lower(c) - 'a' + 10);
            else
                return std::nullopt;
            value = value * (hex ? 16 : 10) + d;
            // Testing after each digit keeps the value at 0x10FFFF or less before the next
            // multiplication, so the 32-bit sum cannot overflow however many digits follow.
            if (value > 0x10FFFF)
                return 0xFFFD;
        }
        // Nothing, surrogate halves and out-of-range numbers stand for the replacement character.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return 0xFFFD;
        return value;
    }
    for (const auto& [name, value] : NamedReferences)
        if (name == body)
            return value;
    return std::nullopt;
}

// Finds the end of the tag that starts with the "<" at a position: the first ">" after it. The last
// ">" found is remembered, so a text of many "<" and no ">" is still scanned once.
class TagEnds {
  public:
    explicit TagEnds(std::string_view s) : s_(s) {}
    // npos when no ">" follows.
    std::size_t after(std::size_t at) {
        // Positions must not go backwards between calls. In "a<b<c>" the call for position 1 finds
        // the ">" at 5, and the call for position 3 reuses it; a new search starts only once the
        // remembered ">" has been passed.
        if (!known_ || (next_ != std::string_view::npos && next_ <= at)) {
            next_ = s_.find('>', at + 1);
            known_ = true;
        }
        return next_;
    }

  private:
    std::string_view s_;
    std::size_t next_ = std::string_view::npos;
    bool known_ = false;
};

// Whether `inner` (a tag's text between "<" and ">") is a line break: optional space, "br", optional
// space, an optional "/", optional space.
bool IsBreakTag(std::string_view inner) {
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < inner.size() && IsSpace(inner[i]))
            ++i;
    };
    skipSpace();
    // Attributes or a longer name make the match fail: "br/" and " BR / " are breaks, while "br x"
    // and "brx" are not.
    if (i + 2 > inner.size() || Lower(inner[i]) != 'b' || Lower(inner[i + 1]) != 'r')
        return false;
    i += 2;
    skipSpace();
    if (i < inner.size() && inner[i] == '/')
        ++i;
    skipSpace();
    return i == inner.size();
}

// The word of `inner` between optional spaces, lower-cased, with a leading "/" (and spaces after it)
// noted in `closing`; empty when anything else is there.
std::string TagWord(std::string_view inner, bool& closing) {
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < inner.size() && IsSpace(inner[i]))
            ++i;
    };
    skipSpace();
    closing = i < inner.size() && inner[i] == '/';
    if (closing) {
        ++i;
        skipSpace();
    }
    std::string word;
    // The word stops growing at nine characters, which is longer than any name compared with it. A
    // longer word, or one followed by attributes, leaves characters over, so the result is empty
    // and the tag is left to RemoveTags.
    while (i < inner.size() && !IsSpace(inner[i]) && word.size() <= 8)
        word += Lower(inner[i++]);
    skipSpace();
    return i == inner.size() ? word : std::string();
}

bool IsBlockEnd(const std::string& word) {
    static constexpr std::string_view blocks[] = {"p",  "div", "section", "article", "ul", "ol", "li",
                                                  "h1", "h2",  "h3",      "h4",      "h5", "h6"};
    for (std::string_view b : blocks)
        if (word == b)
            return true;
    return false;
}

// Line breaks, list items and ends of blocks replaced; other tags kept for the next pass.
std::string ReplaceStructuralTags(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    TagEnds ends(s);
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            out += s[i++];
            continue;
        }
        const std::size_t end = ends.after(i);
        if (end == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        const std::string_view inner = s.substr(i + 1, end - i - 1);
        bool closing = false;
        const std::string word = TagWord(inner, closing);
        if (IsBreakTag(inner)) {
            out += '\n';
        } else if (!closing && word == "li") {
            // "<li>One</li>" becomes a line break, "- One" and another line break; surplus breaks
            // are cut later in NormalizeLegalText.
            out += "\n- ";
        } else if (closing && IsBlockEnd(word)) {
            out += '\n';
        } else {
            // Only the "<" is copied, and the scan goes on right behind it rather than behind the
            // ">". In "a<b<br>" the first "<" is no known tag, yet the "<br>" inside its span is
            // still found.
            out += '<';
            ++i;
            continue;
        }
        i = end + 1;
    }
    return out;
}

// Every "<", at least one character other than ">", then ">" removed. `minInner` 0 also removes "<>".
std::string RemoveTags(std::string_view s, std::size_t minInner) {
    std::string out;
    out.reserve(s.size());
    TagEnds ends(s);
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const std::size_t end = ends.after(i);
            if (end == std::string_view::npos) {
                out.append(s.substr(i));
                break;
            }
            if (end - i - 1 >= minInner) {
                // Here the scan jumps behind the ">", so an inner "<" goes with the rest:
                // "a<b<c>d" gives "ad".
                i = end + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace

// The result is a view into `text`, so it is valid only as long as the caller's characters are.
// Text of nothing but white space gives an empty view.
std::string_view LegalText::Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string LegalText::DecodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&') {
            // A reference is short, so looking for its ";" within a few characters keeps this linear.
            const std::size_t limit = std::min(text.size(), i + 2 + MaxReferenceLength);
            std::size_t semi = i + 1;
            // Another "&" ends the search, so a bare "&" is copied as text and the reference
            // behind it is still decoded: "a&b&lt;" gives "a&b<".
            while (semi < limit && text[semi] != ';' && text[semi] != '&')
                ++semi;
            if (semi < limit && text[semi] == ';') {
                if (auto cp = ReferenceValue(text.substr(i + 1, semi - i - 1))) {
                    AppendUtf8(out, *cp);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::string LegalText::NormalizeInlineText(std::string_view text) {
    const std::string decoded = DecodeHtmlEntities(text);
    std::string out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // In UTF-8 the no-break space is the byte pair C2 A0; both bytes are replaced by one
        // space, so the second is skipped.
        if (decoded[i] == '\xC2' && i + 1 < decoded.size() && decoded[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += decoded[i];
        }
    }
    return out;
}

std::string LegalText::EscapeRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // "&" is not escaped, so an "&lt;" already in the text comes through unchanged.
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string LegalText::NormalizeLegalText(std::string_view text) {
    const std::string inline_ = NormalizeInlineText(text);
    const std::string_view trimmed = Trim(inline_);
    if (trimmed.empty())
        return {};
    // Structural tags are replaced first, because RemoveTags would drop them without leaving a
    // break: "<p>One</p><p>Two</p>" ends as "One" and "Two" on two lines.
    const std::string untagged = RemoveTags(ReplaceStructuralTags(trimmed), 1);

    // Line ends to "\n", without spaces or tabs on either side, at most two in a row.
    std::string out;
    out.reserve(untagged.size());
    int breaks = 0;
    bool afterBreak = false;
    for (std::size_t i = 0; i < untagged.size(); ++i) {
        char c = untagged[i];
        // "\r\n" counts as one line end and a lone "\r" as one too.
        if (c == '\r') {
            if (i + 1 < untagged.size() && untagged[i + 1] == '\n')
                ++i;
            c = '\n';
        }
        if (c == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            // Blanks after a break are skipped without resetting the count, so lines holding just
            // spaces or tabs count as empty: "a\n \n\t\nb" gives "a\n\nb".
            if (++breaks <= 2)
                out += '\n';
            afterBreak = true;
            continue;
        }
        if (afterBreak && (c == ' ' || c == '\t'))
            continue;
        afterBreak = false;
        breaks = 0;
        out += c;
    }
    return std::string(Trim(out));
}

std::string LegalText::SanitizeDisplayText(std::string_view text) {
    const std::string decoded = DecodeHtmlEntities(RemoveTags(text, 0));
    // A run of two or more white-space characters (line breaks, no-break and other Unicode spaces
    // included) becomes one space; a single one stays as it is, a line break becoming a space.
    std::string out;
    out.reserve(decoded.size());
    std::size_t spaces = 0;
    std::string_view firstSpace;
    const auto endRun = [&] {
        if (spaces > 0 && !out.empty())
            out +=
                spaces >= 2 || firstSpace == "\r" || firstSpace == "\n" ? std::string_view(" ") : firstSpace;
        spaces = 0;
    };
    for (std::size_t i = 0; i < decoded.size();) {
        if (const std::size_t n = UnicodeWhiteSpaceAt(decoded, i)) {
            if (spaces++ == 0)
                firstSpace = std::string_view(decoded).substr(i, n);
            i += n;
            continue;
        }
        endRun();
        out += decoded[i++];
    }
    // White space at either end is trimmed.
    return out;
}

}  // namespace online
