// The browser build's primitives. Random bytes come from the browser's generator (getentropy is
// crypto.getRandomValues there). SHA-256 (FIPS 180-4) is computed here: it names stored keys
// (account scopes, the purchase ledger) offline too. MD5 signs only the game server's requests,
// which the browser build never sends, so it reports that it cannot be computed.
#include "online/support/Crypto.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace online::crypto {

// Works in pieces: 600 bytes are drawn as 256, 256 and 88. A failure can leave the first pieces
// filled, so the buffer counts only after true. Size 0 succeeds without a call.
bool RandomBytes(unsigned char* out, std::size_t size) {
    while (size > 0) {
        const std::size_t chunk = std::min<std::size_t>(size, 256);  // getentropy's limit
        if (getentropy(out, chunk) != 0)
            return false;
        out += chunk;
        size -= chunk;
    }
    return true;
}

// Pads a copy of the input to whole 64-byte blocks and mixes them in order into the eight words of
// h, whose bytes form the digest. The result has 32 bytes, for empty input too.
std::string Sha256(std::string_view data) {
    static constexpr std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    // The message, a 1 bit, zeros to 56 bytes mod 64, and the length in bits (big-endian).
    std::string message(data);
    // Taken from data, since message grows with the padding and the length field counts the input
    // alone.
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    message += static_cast<char>(0x80);
    // Leaves room for the eight length bytes. A 3-byte input gets 52 zeros and fills one block; a
    // 56-byte input is past the mark once 0x80 is added, so it runs on to 120 and takes two
    // blocks.
    while (message.size() % 64 != 56)
        message += '\0';
    for (int i = 7; i >= 0; --i)
        message += static_cast<char>((bits >> (8 * i)) & 0xff);
    for (std::size_t at = 0; at < message.size(); at += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(message.data() + at + 4 * static_cast<std::size_t>(i));
            // Assembled byte by byte, so the result does not depend on the machine's byte order.
            // The unsigned pointer keeps bytes from 0x80 up from being sign-extended.
            w[i] = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The eighth working variable is k because h already names the running state.
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            // Both sums need the old values, so they come before the shift below. They wrap modulo
            // 2^32, as the algorithm requires.
            const std::uint32_t t1 =
                k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // Runs from the last variable to the first, so that each value is copied before it is
            // overwritten.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the earlier state, instead of replacing it, chains each block to those before
        // it.
        const std::uint32_t add[8] = {a, b, c, d, e, f, g, k};
        for (int i = 0; i < 8; ++i)
            h[i] += add[i];
    }
    std::string digest;
    for (const std::uint32_t word : h)
        for (int shift = 24; shift >= 0; shift -= 8)
            digest += static_cast<char>((word >> shift) & 0xff);
    return digest;
}

std::string Md5(std::string_view) {
    return {};
}

std::string Base64(const unsigned char* data, std::size_t size) {
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve(4 * ((size + 2) / 3));
    for (std::size_t i = 0; i < size; i += 3) {
        const std::size_t left = size - i;
        // Missing bytes count as zero bits. A lone 0x4D gives v = 0x4D0000, so digits 19 and 16
        // and two padding characters: TQ==.
        const unsigned v = (unsigned{data[i]} << 16) | (left > 1 ? unsigned{data[i + 1]} << 8 : 0u) |
                           (left > 2 ? unsigned{data[i + 2]} : 0u);
        text += Digits[(v >> 18) & 63];
        text += Digits[(v >> 12) & 63];
        text += left > 1 ? Digits[(v >> 6) & 63] : '=';
        text += left > 2 ? Digits[v & 63] : '=';
    }
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4)
        return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        // Padding counts as six zero bits, so TQ== decodes to 4D 00 00 and a caller that needs the
        // exact length must drop the extra zeros. A character outside the alphabet fails the whole
        // text.
        return c == '+' ? 62 : c == '/' ? 63 : c == '=' ? 0 : -1;
    };
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int d = value(text[i + k]);
            if (d < 0)
                return std::nullopt;
            v = (v << 6) | static_cast<unsigned>(d);
        }
        bytes += static_cast<char>(v >> 16);
        bytes += static_cast<char>((v >> 8) & 0xff);
        bytes += static_cast<char>(v & 0xff);
    }
    return bytes;
}

void Cleanse(void* data, std::size_t size) {
    // Volatile writes must be carried out, so they are not dropped as dead stores when the memory
    // is freed next.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

}  // namespace online::crypto
