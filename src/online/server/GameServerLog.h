#pragma once
// How game-server exchanges are written to the log: trimmed fields, masked credentials, headers in a
// summary and bodies with their credential members masked. Every online log line that prints a body
// goes through SanitizeJson.
#include <cstddef>
#include <string>
#include <string_view>

#include "online/network/NetworkRequest.h"

namespace online {

class GameServerLog {
  public:
    static constexpr std::size_t MaxLogFieldLength = 1200;

    GameServerLog() = delete;

    // "" for empty text; longer than MaxLogFieldLength characters: the first ones, then
    // "...<truncated>".
    static std::string TrimForLog(std::string_view value);
    // "<empty>" for empty text; else the first keepPrefixLength characters, "...(", the length, ")"
    // (a value no longer than the prefix is kept whole).
    static std::string MaskMiddle(std::string_view value, int keepPrefixLength);
    // How a purchase token is named in the log: "<empty>" for none, else "sha256:" and the first 12
    // hex digits of its SHA-256 digest. No character of the token itself is written, yet a line can
    // still be matched to the ledger of granted purchases, which keeps the same digest.
    static std::string TokenFingerprint(std::string_view token);
    // How any other credential (an ID or session token, a nonce) is named in the log: "<empty>" for
    // none, else its fingerprint and its length in characters, "sha256:0a1b2c3d4e5f(16)". No piece of
    // the value is written, however short it is.
    static std::string MaskCredential(std::string_view value);
    // "{X-App-Id=a, X-Sign=0a1b2c...(32), Authorization=Bearer <redacted>}".
    static std::string HeaderSummary(const NetworkHeaders& headers);
    // The JSON with every "id_token", "token", "purchase_token" and "nonce" member (any case, at any
    // depth) replaced by MaskCredential, compact and trimmed; text that is not JSON is only trimmed,
    // except that the string values of those members are still replaced wherever they can be found.
    static std::string SanitizeJson(std::string_view text);
    static const char* Flag(bool value) { return value ? "True" : "False"; }
};

}  // namespace online
