/*
 * Hashes the joined app ID, timestamp and secret into a hex signature. BuildSign hands
 * ComputeMd5's result back unchanged, so a failed digest reaches the caller as an empty string.
 */
#include "online/server/RequestSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace online {

std::string RequestSigner::BuildSign(std::string_view appId, std::string_view timestamp,
                                     std::string_view appSecret) {
    std::string content;
    // Reserving up front keeps append from reallocating, which would leave copies of the secret in
    // freed memory that the cleanse below does not reach.
    content.reserve(appId.size() + timestamp.size() + appSecret.size());
    content.append(appId).append(timestamp).append(appSecret);
    std::string sign = ComputeMd5(content);
    // A plain fill just before destruction could be optimised away.
    OPENSSL_cleanse(content.data(), content.size());
    return sign;
}

std::string RequestSigner::ComputeMd5(std::string_view content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(content.data(), content.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out(static_cast<std::size_t>(size) * 2, '0');
    for (unsigned int i = 0; i < size; ++i) {
        out[2 * i] = Hex[digest[i] >> 4];
        out[2 * i + 1] = Hex[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace online
