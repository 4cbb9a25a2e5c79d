/*
 * Converts between UTF-8 bytes and code points. Decoding reads the sequence length from the lead
 * byte and then collects six bits from each following byte; malformed input becomes U+FFFD instead
 * of an error. Encoding picks the shortest form for each code point, and the length is counted by
 * decoding.
 */
#include "engine/ui/Utf8.h"

namespace engine::ui::utf8 {

std::u32string decode(std::string_view s) {
    std::u32string out;
    // Each code point uses at least one byte, so this is always enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or an invalid lead byte is replaced on its own, and
            // decoding resumes at the next byte.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The last byte of the sequence must lie inside the text, which keeps the loop from
        // reading past the end.
        bool ok = i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            // Continuation bytes start with the bits 10 and add six bits each: E2 82 AC goes 0x2,
            // 0x82, 0x20AC.
            if ((n >> 6) != 0x2)
                ok = false;
            else
                cp = (cp << 6) | (n & 0x3F);
        }
        // Only the lead byte is skipped, so a valid character right after a broken sequence
        // survives. A cut-off E2 82 gives two U+FFFD.
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The lead byte holds the top bits and each further byte six more: U+00E9 becomes C3 A9.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        append(out, cp);
    return out;
}

// Counts code points, not bytes; each replaced byte counts as one.
std::size_t length(std::string_view text) {
    return decode(text).size();
}

}  // namespace engine::ui::utf8
