#pragma once
// Clean-up of the legal documents' text, which comes from the server and is not trusted: every rule
// is one pass (or a few) over the text, linear in its length whatever it holds, with no regular
// expression engine that could backtrack.
#include <string>
#include <string_view>

namespace online {

class LegalText {
  public:
    LegalText() = delete;

    // Decodes HTML character references (the common named ones, decimal and hexadecimal numbers;
    // an unknown or malformed reference is kept as written) in one pass, so "&amp;lt;" gives "&lt;".
    static std::string DecodeHtmlEntities(std::string_view text);
    // Decoded, with every no-break space made a plain space.
    static std::string NormalizeInlineText(std::string_view text);
    // "<" and ">" as the rich text's escapes, so the text never opens a markup tag.
    static std::string EscapeRichText(std::string_view text);
    // A document's text made plain: decoded and trimmed; line-break and list-item tags and the ends of
    // block elements become line breaks (an item starts with "- "); every other tag goes; line ends
    // become "\n" without spaces or tabs around them; at most one blank line in a row; trimmed.
    static std::string NormalizeLegalText(std::string_view text);
    // A title on one line: tags dropped, references decoded, line breaks made spaces, runs of white
    // space made one space, trimmed.
    static std::string SanitizeDisplayText(std::string_view text);
    // Without white space at either end.
    static std::string_view Trim(std::string_view text);
};

}  // namespace online
