/*
 * Finds and trims white space in UTF-8 text, decoding one code point at a time. DecodeAt gives
 * length 0 for bytes it cannot decode, and its callers take that as not white space, so trimming
 * stops at a malformed sequence and keeps it.
 */
#include "online/support/UnicodeSpace.h"

#include <cstdint>

namespace online {
namespace {

bool IsSpace(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point starting at `at` and its length in bytes; length 0 for a malformed sequence.
std::uint32_t DecodeAt(std::string_view s, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    length = 0;
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    if (n == 0 || at + n > s.size())
        return 0;
    // The mask keeps the lead byte's payload bits. For E3 80 80, n is 3 and the mask 0x0F, so c
    // goes from 3 to 0xC0 to 0x3000.
    std::uint32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) {
        const auto cont = static_cast<unsigned char>(s[at + i]);
        if ((cont & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    length = n;
    return c;
}

}  // namespace

std::size_t UnicodeWhiteSpaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return 0;
    std::size_t length = 0;
    const std::uint32_t c = DecodeAt(text, at, length);
    return length != 0 && IsSpace(c) ? length : 0;
}

std::string_view TrimUnicodeWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        const std::uint32_t c = DecodeAt(text, begin, length);
        if (length == 0 || !IsSpace(c))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        std::size_t length = 0;
        const std::uint32_t c = DecodeAt(text, start, length);
        // The decoded character must reach exactly to end. For a space followed by a stray 0x80
        // the length is 1 but the span 2, so both bytes stay.
        if (length != end - start || !IsSpace(c))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace online
