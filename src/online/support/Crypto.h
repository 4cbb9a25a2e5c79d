#pragma once
// The few cryptographic primitives the online layer uses, behind one seam so that a build without
// the desktop's crypto library (the browser build, which leaves the online layer's traffic out)
// supplies its own: the desktop's are in Crypto.cpp, the browser's in web/Crypto.cpp.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace online::crypto {

// Fills out[0..size) from the system's secure random source; false when it failed.
bool RandomBytes(unsigned char* out, std::size_t size);
// The digest's raw bytes (32 for SHA-256, 16 for MD5); empty when this build cannot compute it.
std::string Sha256(std::string_view data);
std::string Md5(std::string_view data);
// Bytes as lowercase hexadecimal, two digits a byte.
inline std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += Digits[byte >> 4];
        out += Digits[byte & 0x0f];
    }
    return out;
}
// Standard base64 with padding, and back: absent for text that is not base64 of whole groups of
// four; the decoded bytes keep a zero byte for every padding character.
std::string Base64(const unsigned char* data, std::size_t size);
std::optional<std::string> Base64Decode(std::string_view text);
// Overwrites memory in a way the compiler does not remove.
void Cleanse(void* data, std::size_t size);

}  // namespace online::crypto
