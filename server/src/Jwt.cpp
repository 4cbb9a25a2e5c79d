/*
 * Parses and signs RS256 tokens, caches the public keys that verify them, and checks ID tokens
 * against a policy. verifyIdToken runs parseJwt, asks JwksCache::find for the key named in the
 * header, verifies the signature and only then looks at the claims. The cache obtains its key set
 * through a loader function, from a file or a URL, and calls it when a key id is not known yet.
 */
#include "Jwt.h"

#include <fstream>
#include <sstream>

#include "HttpClient.h"

namespace server {

using nlohmann::json;

// Only takes the token apart; nothing in the result is verified. Exactly two dots are required:
// a.b.c gives the parts a, b and c, with a.b as the signing input.
std::optional<Jwt> parseJwt(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto header = base64UrlDecode(token.substr(0, first));
    const auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    const auto signature = base64UrlDecode(token.substr(second + 1));
    if (!header || !payload || !signature) {
        return std::nullopt;
    }
    Jwt jwt;
    // With exceptions off, bad JSON yields a discarded value, which the is_object test below
    // rejects.
    jwt.header = json::parse(*header, nullptr, false);
    jwt.claims = json::parse(*payload, nullptr, false);
    if (!jwt.header.is_object() || !jwt.claims.is_object()) {
        return std::nullopt;
    }
    // The signature covers the encoded text as received; encoding the parsed JSON again could
    // change spacing or key order and break verification.
    jwt.signingInput = std::string(token.substr(0, second));
    jwt.signature = *signature;
    return jwt;
}

// Returns an empty string when signing fails. The header is encoded as given, so the caller has to
// put alg and kid into it.
std::string makeJwtRs256(const json& header, const json& claims, const Pkey& key) {
    const std::string input = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump());
    const auto signature = signRs256(key, input);
    return signature ? input + "." + base64UrlEncode(*signature) : std::string();
}

JwksCache::JwksCache(Loader loader, const Clock& clock, std::int64_t minRefreshSeconds)
    : loader_(std::move(loader)), clock_(clock), minRefreshSeconds_(minRefreshSeconds) {}

JwksCache::Loader JwksCache::fileLoader(std::string path) {
    // Opens the file anew on each call, so a replaced key file is picked up at the next load.
    return [path = std::move(path)]() -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}

JwksCache::Loader JwksCache::urlLoader(std::string url) {
    return [url = std::move(url)]() -> std::optional<std::string> {
        const auto response = httpRequest("GET", url, {}, "", std::chrono::seconds(5));
        // Transport failures arrive as status 0 and redirects are not followed, so both count as a
        // failed load.
        if (response.status != 200) {
            return std::nullopt;
        }
        return response.body;
    };
}

// Unusable entries are skipped one by one, so a foreign key type does not spoil the rest. A
// repeated kid keeps the last usable key; text that is not a key set gives an empty map.
std::map<std::string, Pkey> JwksCache::parse(const std::string& text) {
    std::map<std::string, Pkey> keys;
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array()) {
        return keys;
    }
    for (const auto& entry : doc["keys"]) {
        if (!entry.is_object() || entry.value("kty", "") != "RSA" || !entry.contains("kid") ||
            !entry["kid"].is_string() || !entry.contains("n") || !entry["n"].is_string() ||
            !entry.contains("e") || !entry["e"].is_string()) {
            continue;
        }
        // The use member is optional, but when present it must say the key is for signatures.
        if (entry.contains("use") && entry["use"] != "sig") {
            continue;
        }
        if (auto key = rsaPublicKeyFromJwk(entry["n"].get<std::string>(), entry["e"].get<std::string>())) {
            keys[entry["kid"].get<std::string>()] = std::move(key);
        }
    }
    return keys;
}

Pkey JwksCache::find(const std::string& kid) {
    // Held during the load as well, so callers that miss together cause one load while the others
    // wait for it.
    std::lock_guard lock(mutex_);
    if (auto it = keys_.find(kid); it != keys_.end()) {
        return it->second;
    }
    const auto now = clock_.now();
    // Limits how often unknown ids can trigger a load. With a minimum of 60 seconds and a load at
    // 1000, a miss at 1059 returns an empty key and one at 1060 loads again.
    if (lastLoad_ && now - *lastLoad_ < minRefreshSeconds_) {
        return {};
    }
    // Set before the loader runs, so failed attempts count towards the interval too.
    lastLoad_ = now;
    if (const auto text = loader_()) {
        auto fresh = parse(*text);
        // A failed or empty load keeps the old keys; a good one replaces the whole map, which
        // drops withdrawn keys.
        if (!fresh.empty()) {
            keys_ = std::move(fresh);
        }
    }
    const auto it = keys_.find(kid);
    return it == keys_.end() ? Pkey() : it->second;
}

namespace {

// The audience may be one string or a list; in a list a single exact match is enough and entries
// of other types are ignored.
bool audienceMatches(const json& aud, const std::string& expected) {
    if (aud.is_string()) {
        return aud.get<std::string>() == expected;
    }
    if (aud.is_array()) {
        for (const auto& entry : aud) {
            if (entry.is_string() && entry.get<std::string>() == expected) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The first failed check sets error and returns; identity is filled only after all of them pass.
// now, exp, iat and the skew must share one unit, seconds since the epoch.
IdTokenCheck verifyIdToken(const std::string& token, const std::string& nonce, const IdTokenPolicy& policy,
                           JwksCache& keys, std::int64_t now) {
    IdTokenCheck check;
    const auto jwt = parseJwt(token);
    if (!jwt) {
        check.error = "malformed token";
        return check;
    }
    // Only RS256 is accepted: "none" and the HMAC family are the classic ways to forge a token.
    if (jwt->header.value("alg", "") != "RS256") {
        check.error = "unsupported algorithm";
        return check;
    }
    const json& kidValue = jwt->header.contains("kid") ? jwt->header["kid"] : json();
    if (!kidValue.is_string()) {
        check.error = "missing key id";
        return check;
    }
    const auto key = keys.find(kidValue.get<std::string>());
    if (!key) {
        check.error = "unknown key id";
        return check;
    }
    if (!verifyRs256(key, jwt->signingInput, jwt->signature)) {
        check.error = "bad signature";
        return check;
    }
    const json& claims = jwt->claims;
    const auto iss =
        claims.contains("iss") && claims["iss"].is_string() ? claims["iss"].get<std::string>() : "";
    if (policy.issuers.count(iss) == 0) {
        check.error = "issuer not trusted";
        return check;
    }
    // An empty configured audience rejects every token instead of matching an empty claim.
    if (policy.audience.empty() || !claims.contains("aud") ||
        !audienceMatches(claims["aud"], policy.audience)) {
        check.error = "wrong audience";
        return check;
    }
    if (!claims.contains("exp") || !claims["exp"].is_number()) {
        check.error = "no expiry";
        return check;
    }
    const auto exp = claims["exp"].get<std::int64_t>();
    // The skew extends the lifetime: with exp 1000 and a skew of 60, the token passes up to 1060
    // and fails from 1061.
    if (exp + policy.skewSeconds < now) {
        check.error = "expired";
        return check;
    }
    // iat is optional and checked only when numeric; the skew allows for an issuer whose clock
    // runs ahead.
    if (claims.contains("iat") && claims["iat"].is_number() &&
        claims["iat"].get<std::int64_t>() > now + policy.skewSeconds) {
        check.error = "issued in the future";
        return check;
    }
    const auto tokenNonce =
        claims.contains("nonce") && claims["nonce"].is_string() ? claims["nonce"].get<std::string>() : "";
    // A missing claim reads as empty, so without the first test an empty expected nonce would
    // match a token that has none.
    if (nonce.empty() || !constantTimeEquals(tokenNonce, nonce)) {
        check.error = "nonce mismatch";
        return check;
    }
    const auto sub =
        claims.contains("sub") && claims["sub"].is_string() ? claims["sub"].get<std::string>() : "";
    // The limit counts bytes, and a longer subject gets the same error as a missing one.
    if (sub.empty() || sub.size() > 255) {
        check.error = "no subject";
        return check;
    }
    IdTokenIdentity identity;
    identity.subject = sub;
    identity.email =
        claims.contains("email") && claims["email"].is_string() ? claims["email"].get<std::string>() : "";
    identity.name =
        claims.contains("name") && claims["name"].is_string() ? claims["name"].get<std::string>() : "";
    // This is the token's own expiry, without the skew.
    identity.expiresAt = exp;
    check.identity = identity;
    return check;
}

}  // namespace server
