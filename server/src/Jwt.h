#pragma once
// Compact JSON Web Tokens signed with RS256: parsing, signing, and the ID token check.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Clock.h"
#include "Crypto.h"

namespace server {

struct Jwt {
    nlohmann::json header;
    nlohmann::json claims;
    std::string signingInput;  // "header.payload" as received
    std::string signature;     // raw bytes
};

std::optional<Jwt> parseJwt(std::string_view token);
std::string makeJwtRs256(const nlohmann::json& header, const nlohmann::json& claims, const Pkey& key);

/// The signing keys of an identity provider by key id, read from a JWKS file or URL. A key id
/// that is not known makes it reload, at most once per `minRefreshSeconds`, so a flood of forged
/// key ids cannot turn into a flood of fetches.
class JwksCache {
  public:
    using Loader = std::function<std::optional<std::string>()>;
    JwksCache(Loader loader, const Clock& clock, std::int64_t minRefreshSeconds = 30);
    static Loader fileLoader(std::string path);
    static Loader urlLoader(std::string url);

    Pkey find(const std::string& kid);
    /// Parses a JWKS document; RSA keys with a key id only.
    static std::map<std::string, Pkey> parse(const std::string& text);

  private:
    Loader loader_;
    const Clock& clock_;
    std::int64_t minRefreshSeconds_;
    std::mutex mutex_;
    std::map<std::string, Pkey> keys_;
    std::optional<std::int64_t> lastLoad_;
};

struct IdTokenPolicy {
    std::set<std::string> issuers;
    std::string audience;
    std::int64_t skewSeconds = 60;
};

struct IdTokenIdentity {
    std::string subject;
    std::string email;
    std::string name;
    std::int64_t expiresAt = 0;
};

struct IdTokenCheck {
    std::optional<IdTokenIdentity> identity;
    std::string error;  // why it was refused; never contains the token
};

IdTokenCheck verifyIdToken(const std::string& token, const std::string& nonce, const IdTokenPolicy& policy,
                           JwksCache& keys, std::int64_t now);

}  // namespace server
