#pragma once
// Hashes, random tokens, Base64url and RS256 through OpenSSL. Every function is thread-safe.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace server {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using Pkey = std::shared_ptr<EVP_PKEY>;

std::string md5Hex(std::string_view content);
std::string sha256Hex(std::string_view content);
/// Equal length and equal bytes, in time that depends on the length only.
bool constantTimeEquals(std::string_view a, std::string_view b);
/// `bytes` bytes from the system's secure random source, as Base64url without padding.
std::string randomToken(std::size_t bytes);

std::string base64UrlEncode(std::string_view data);
std::optional<std::string> base64UrlDecode(std::string_view text);

/// An RSA public key from the Base64url modulus and exponent of a JWK.
Pkey rsaPublicKeyFromJwk(std::string_view n, std::string_view e);
/// Modulus and exponent of an RSA key as Base64url, for publishing a JWK.
bool rsaJwkParts(const Pkey& key, std::string& n, std::string& e);
bool verifyRs256(const Pkey& key, std::string_view data, std::string_view signature);
std::optional<std::string> signRs256(const Pkey& key, std::string_view data);

Pkey generateRsaKey(int bits);
Pkey privateKeyFromPem(std::string_view pem);
std::string privateKeyToPem(const Pkey& key);

}  // namespace server
