#pragma once
// The request signature: it identifies the app to the server, it authorises nothing (the session
// token over TLS does that). The server relies on exactly this scheme.
#include <string>
#include <string_view>

namespace online {

class RequestSigner {
  public:
    RequestSigner() = delete;
    // ComputeMd5(appId + timestamp + appSecret), no separators.
    static std::string BuildSign(std::string_view appId, std::string_view timestamp,
                                 std::string_view appSecret);
    // MD5 of the bytes of `content` (UTF-8), as 32 lower-case hexadecimal digits.
    static std::string ComputeMd5(std::string_view content);
};

}  // namespace online
