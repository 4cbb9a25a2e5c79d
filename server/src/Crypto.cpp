/*
 * Wraps OpenSSL for hashing, random tokens, Base64url and RS256 signatures. Raw OpenSSL pointers
 * stay inside single functions: each function frees what it allocates, and finished keys leave
 * through wrap as a Pkey that frees itself. Base64url joins the parts, since tokens, JWK numbers
 * and their decoding all go through the same two functions. Hashing and random failures throw,
 * while key, signing and decoding failures come back as an empty or false result that the caller
 * must test.
 */
#include "Crypto.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace server {

void PkeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

namespace {

// Takes over the caller's reference, so the raw pointer must not be freed afterwards. Null becomes
// an empty Pkey, which callers test as failure.
Pkey wrap(EVP_PKEY* key) {
    return key ? Pkey(key, PkeyDeleter{}) : Pkey();
}

// Gives two lowercase hex digits per digest byte, high half first: 0x3f becomes "3f". MD5
// therefore yields 32 characters and SHA-256 yields 64. Comparisons against this text are
// case-sensitive.
std::string digestHex(const EVP_MD* md, std::string_view content) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (EVP_Digest(content.data(), content.size(), out.data(), &length, md, nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[out[i] >> 4]);
        text.push_back(kHex[out[i] & 0xf]);
    }
    return text;
}

// BN_bn2bin writes big-endian bytes without leading zeros. The common exponent 65537 becomes the
// bytes 01 00 01 and then "AQAB".
std::string bignumToBase64Url(const BIGNUM* bn) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, bytes.data());
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string md5Hex(std::string_view content) {
    return digestHex(EVP_md5(), content);
}
std::string sha256Hex(std::string_view content) {
    return digestHex(EVP_sha256(), content);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Two empty views are equal without touching their data pointers, which may be null.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Throws instead of returning a predictable token. The text is longer than the byte count: 32
// bytes become 43 characters.
std::string randomToken(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("secure random source failed");
    }
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string base64UrlEncode(std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Room for full groups of four; the unpadded result may be up to two characters shorter.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would
    // wrap for inputs shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // Leftover bytes are encoded without '=' padding: one byte gives two characters ("M" becomes
    // "TQ") and two bytes give three ("Ma" becomes "TWE").
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
    } else if (i + 2 == data.size()) {
        const unsigned v =
            (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

// Accepts only the URL alphabet. Padding, whitespace, '+' and '/' all give nullopt, while empty
// text decodes to an empty string.
std::optional<std::string> base64UrlDecode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '-')
            return 62;
        if (c == '_')
            return 63;
        return -1;
    };
    // A single character left over after groups of four carries 6 bits, too few for a byte, so no
    // encoder produces this length.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) {
            return std::nullopt;
        }
        // Bits already written out move up and finally fall off the top, which is well defined for
        // unsigned. For "TQ", 19 then 16 give 1232 with 12 bits held; shifting right by 4 yields
        // 77, the letter "M".
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// Returns an empty Pkey for undecodable or empty parts, for any OpenSSL failure and for a modulus
// below 2048 bits.
Pkey rsaPublicKeyFromJwk(std::string_view n, std::string_view e) {
    const auto nBytes = base64UrlDecode(n);
    const auto eBytes = base64UrlDecode(e);
    if (!nBytes || !eBytes || nBytes->empty() || eBytes->empty()) {
        return {};
    }
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(nBytes->data()),
                           static_cast<int>(nBytes->size()), nullptr);
    BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(eBytes->data()),
                           static_cast<int>(eBytes->size()), nullptr);
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    // The builder refers to the two numbers until OSSL_PARAM_BLD_to_param has run, so they must
    // stay alive through this chain. The short-circuit order also keeps null pointers out of the
    // later calls.
    if (bn && be && builder && ctx && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, bn) == 1 &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, be) == 1 &&
        (params = OSSL_PARAM_BLD_to_param(builder)) != nullptr && EVP_PKEY_fromdata_init(ctx) == 1) {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
            key = nullptr;
        }
    }
    // Reached on success and failure alike; these free functions accept null, so a partly built
    // state needs no separate path.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    BN_free(bn);
    BN_free(be);
    // Keys too small to be safe are refused, whatever the key set says.
    if (key && EVP_PKEY_get_bits(key) < 2048) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return wrap(key);
}

bool rsaJwkParts(const Pkey& key, std::string& n, std::string& e) {
    // Both must start as null: OpenSSL then allocates the numbers, and this function owns and
    // frees them. On failure n and e are left unchanged.
    BIGNUM* bn = nullptr;
    BIGNUM* be = nullptr;
    const bool ok = key && EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &bn) == 1 &&
                    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &be) == 1;
    if (ok) {
        n = bignumToBase64Url(bn);
        e = bignumToBase64Url(be);
    }
    BN_free(bn);
    BN_free(be);
    return ok;
}

bool verifyRs256(const Pkey& key, std::string_view data, std::string_view signature) {
    if (!key) {
        return false;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Belongs to ctx once initialised and is released with it, so it gets no free of its own.
    EVP_PKEY_CTX* pctx = nullptr;
    // Each result is compared with 1 because OpenSSL may report errors as negative values, which
    // would count as true in a plain test.
    bool ok =
        ctx && EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, key.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

std::optional<std::string> signRs256(const Pkey& key, std::string_view data) {
    if (!key) {
        return std::nullopt;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t length = 0;
    std::string signature;
    // The first EVP_DigestSign call, with a null output, only reports the largest signature size;
    // the second one writes the signature.
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
              EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                             data.size()) == 1;
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        // Trims the string to the length actually written, which may be below the reported
        // maximum.
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        return std::nullopt;
    }
    return signature;
}

Pkey generateRsaKey(int bits) {
    return wrap(EVP_RSA_gen(static_cast<unsigned int>(bits)));
}

Pkey privateKeyFromPem(std::string_view pem) {
    // The BIO reads straight from the caller's memory without copying, so pem must outlive it; it
    // is freed before returning.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    return wrap(key);
}

// No cipher is passed, so the private key is written unencrypted and the text must be handled as a
// secret. A failure gives an empty string.
std::string privateKeyToPem(const Pkey& key) {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string pem;
    if (bio && PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        // data points into the BIO's own buffer, so the text has to be copied before BIO_free.
        const long length = BIO_get_mem_data(bio, &data);
        pem.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(bio);
    return pem;
}

}  // namespace server
