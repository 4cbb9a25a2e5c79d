/*
 * Implements the primitives with OpenSSL. Both hash functions go through Digest, which reports a
 * failure as an empty string.
 */
#include "online/support/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace online::crypto {

namespace {
std::string Digest(std::string_view data, const EVP_MD* md) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}
}  // namespace

bool RandomBytes(unsigned char* out, std::size_t size) {
    // RAND_bytes takes an int, so a size that does not fit is refused before the cast.
    return size <= static_cast<std::size_t>(INT32_MAX) && RAND_bytes(out, static_cast<int>(size)) == 1;
}

std::string Sha256(std::string_view data) {
    return Digest(data, EVP_sha256());
}

std::string Md5(std::string_view data) {
    return Digest(data, EVP_md5());
}

std::string Base64(const unsigned char* data, std::size_t size) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // EVP_EncodeBlock writes: 5 bytes need 8 + 1. The resize below drops the extra one.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock skips blanks at the ends, so the length test also refuses text it would
    // accept, such as four digits and a line break.
    if (n < 0 || text.size() % 4)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

void Cleanse(void* data, std::size_t size) {
    OPENSSL_cleanse(data, size);
}

}  // namespace online::crypto
