// The legal text clean-up over text from the server: every rule keeps its promise on any input
// (no tags left open, no line breaks in a title, at most one blank line, trimmed), and decoding
// never makes a text longer.
#include <string>

#include "FuzzSupport.h"
#include "online/application/login/LegalText.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool Trimmed(std::string_view s) {
    return s.empty() || (!IsSpace(s.front()) && !IsSpace(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::LegalText;
    const std::string_view text = fuzz::Text(data, size);

    Check(Trimmed(LegalText::Trim(text)));
    Check(LegalText::DecodeHtmlEntities(text).size() <= text.size());
    Check(LegalText::NormalizeInlineText(text).size() <= text.size());

    const std::string escaped = LegalText::EscapeRichText(text);
    Check(escaped.find_first_of("<>") == std::string::npos);

    const std::string title = LegalText::SanitizeDisplayText(text);
    Check(Trimmed(title));
    Check(title.find_first_of("\r\n") == std::string::npos);
    for (std::size_t i = 1; i < title.size(); ++i)
        Check(!(IsSpace(title[i - 1]) && IsSpace(title[i])));

    const std::string body = LegalText::NormalizeLegalText(text);
    Check(Trimmed(body));
    Check(body.find('\r') == std::string::npos);
    Check(body.find("\n\n\n") == std::string::npos);
    for (std::size_t i = 0; i < body.size(); ++i)
        if (body[i] == '\n') {
            Check(i == 0 || (body[i - 1] != ' ' && body[i - 1] != '\t'));
            Check(i + 1 == body.size() || (body[i + 1] != ' ' && body[i + 1] != '\t'));
        }
    return 0;
}
