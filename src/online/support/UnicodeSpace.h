#pragma once
// White space as Unicode counts it, in UTF-8 text: the ASCII blanks (U+0009 to U+000D, U+0020),
// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
#include <cstddef>
#include <string_view>

namespace online {

// `text` without the white space at either end (a view into it).
std::string_view TrimUnicodeWhiteSpace(std::string_view text);
// The length in bytes of the white-space character that starts at byte `at` of `text`, or 0.
std::size_t UnicodeWhiteSpaceAt(std::string_view text, std::size_t at);

}  // namespace online
