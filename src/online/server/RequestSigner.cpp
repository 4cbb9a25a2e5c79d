/*
 * Builds the request signature as the MD5 of the joined inputs, in hexadecimal.
 */
#include "online/server/RequestSigner.h"

#include "online/support/Crypto.h"

namespace online {

std::string RequestSigner::BuildSign(std::string_view appId, std::string_view timestamp,
                                     std::string_view appSecret) {
    std::string content;
    // Reserving the full size keeps the appends from reallocating, which would leave a copy of the
    // secret where Cleanse does not reach.
    content.reserve(appId.size() + timestamp.size() + appSecret.size());
    content.append(appId).append(timestamp).append(appSecret);
    std::string sign = ComputeMd5(content);
    crypto::Cleanse(content.data(), content.size());
    return sign;
}

std::string RequestSigner::ComputeMd5(std::string_view content) {
    return crypto::Hex(crypto::Md5(content));
}

}  // namespace online
