/*
 * Asks a store's web API about purchases and marks them consumed or acknowledged, signing in with
 * a service account key that loadServiceAccount reads from a JSON file. Lookups and posts first
 * get a bearer token from accessToken, which trades a signed JWT for one and caches it under a
 * mutex. A 401 on the first try forces a new token and one retry.
 */
#include "StoreVerifier.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "Jwt.h"

namespace server {

using nlohmann::json;

bool loadServiceAccount(const std::string& path, ServiceAccount& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "service account file cannot be read: " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON yields a discarded value, which is not an object, so malformed
    // text ends in the same error as a missing field.
    const json doc = json::parse(text.str(), nullptr, false);
    if (!doc.is_object() || !doc.contains("client_email") || !doc.contains("private_key") ||
        !doc["client_email"].is_string() || !doc["private_key"].is_string()) {
        error = "service account file lacks client_email or private_key";
        return false;
    }
    out.clientEmail = doc["client_email"].get<std::string>();
    out.privateKey = privateKeyFromPem(doc["private_key"].get<std::string>());
    out.tokenUri = doc.value("token_uri", "");
    if (!out.privateKey || out.tokenUri.empty()) {
        error = "service account key or token_uri is not usable";
        return false;
    }
    return true;
}

namespace {

// Accepts an integer or its text form, so 3600 and "3600" both give 3600. A missing field,
// unreadable text or another type gives 0.
int intOf(const json& doc, const char* name) {
    if (!doc.contains(name)) {
        return 0;
    }
    const auto& v = doc[name];
    if (v.is_number_integer()) {
        return v.get<int>();
    }
    if (v.is_string()) {
        try {
            return std::stoi(v.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

std::string formEscape(const std::string& text) {
    return urlEscape(text);
}

}  // namespace

StoreApiClient::StoreApiClient(std::string baseUrl, ServiceAccount account, const Clock& clock,
                               std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl)), account_(std::move(account)), clock_(clock), timeout_(timeout) {
    // productUrl adds its own slash, so a base ending in "/v1//" is cut to "/v1".
    while (!baseUrl_.empty() && baseUrl_.back() == '/') {
        baseUrl_.pop_back();
    }
}

std::string StoreApiClient::accessToken(bool forceNew) {
    // Held through the request too: threads arriving meanwhile wait, then reuse the new token
    // unless they force another.
    std::lock_guard lock(mutex_);
    const auto now = clock_.now();
    // The 60 second margin keeps a token from expiring on the way: with expiry at 4600, a call at
    // 4539 still reuses it and one at 4540 fetches a new one.
    if (!forceNew && !token_.empty() && now < tokenExpiresAt_ - 60) {
        return token_;
    }
    const json header = {{"alg", "RS256"}, {"typ", "JWT"}};
    const json claims = {
        {"iss", account_.clientEmail}, {"aud", account_.tokenUri}, {"iat", now}, {"exp", now + 3600}};
    const std::string assertion = makeJwtRs256(header, claims, account_.privateKey);
    const std::string body =
        "grant_type=" + formEscape("urn:ietf:params:oauth:grant-type:jwt-bearer") + "&assertion=" + assertion;
    const auto response = httpRequest(
        "POST", account_.tokenUri, {{"Content-Type", "application/x-www-form-urlencoded"}}, body, timeout_);
    if (response.status != 200) {
        token_.clear();
        return {};
    }
    const json doc = json::parse(response.body, nullptr, false);
    if (!doc.is_object() || !doc.contains("access_token") || !doc["access_token"].is_string()) {
        return {};
    }
    token_ = doc["access_token"].get<std::string>();
    // Without a usable expires_in the lifetime is 60, which the margin above uses up, so the next
    // call fetches again. The time was read before the request, so the expiry errs on the early
    // side.
    tokenExpiresAt_ = now + std::max(60, intOf(doc, "expires_in"));
    return token_;
}

std::string StoreApiClient::productUrl(const std::string& productId, const std::string& purchaseToken) const {
    return baseUrl_ + "/products/" + urlEscape(productId) + "/tokens/" + urlEscape(purchaseToken);
}

// NotFound is set only for a 404 and Ok only after a 200 with a JSON object; otherwise the lookup
// goes back as constructed.
StoreLookup StoreApiClient::getPurchase(const std::string& productId, const std::string& purchaseToken) {
    StoreLookup lookup;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string token = accessToken(attempt > 0);
        if (token.empty()) {
            return lookup;
        }
        const auto response = httpRequest("GET", productUrl(productId, purchaseToken),
                                          {{"Authorization", "Bearer " + token}}, "", timeout_);
        if (response.status == 401 && attempt == 0) {
            continue;  // the access token was revoked or expired early: one fresh one
        }
        if (response.status == 404) {
            lookup.status = StoreStatus::NotFound;
            return lookup;
        }
        // A second 401 lands here too, which ends the loop.
        if (response.status != 200) {
            return lookup;
        }
        const json doc = json::parse(response.body, nullptr, false);
        if (!doc.is_object()) {
            return lookup;
        }
        lookup.status = StoreStatus::Ok;
        lookup.purchase.productId = doc.value("productId", "");
        lookup.purchase.orderId = doc.value("orderId", "");
        lookup.purchase.purchaseState = intOf(doc, "purchaseState");
        lookup.purchase.consumptionState = intOf(doc, "consumptionState");
        lookup.purchase.acknowledgementState = intOf(doc, "acknowledgementState");
        lookup.purchase.obfuscatedAccountId = doc.value("obfuscatedExternalAccountId", "");
        return lookup;
    }
    return lookup;
}

// True only for 200 or 204; no token, a second 401 or another status gives false. The reply body
// is not read.
bool StoreApiClient::post(const std::string& url) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string token = accessToken(attempt > 0);
        if (token.empty()) {
            return false;
        }
        const auto response = httpRequest(
            "POST", url, {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}}, "{}",
            timeout_);
        if (response.status == 401 && attempt == 0) {
            continue;
        }
        return response.status == 200 || response.status == 204;
    }
    return false;
}

bool StoreApiClient::consume(const std::string& productId, const std::string& purchaseToken) {
    // The suffix is added after the token has been escaped, so its colon stays as it is.
    return post(productUrl(productId, purchaseToken) + ":consume");
}

bool StoreApiClient::acknowledge(const std::string& productId, const std::string& purchaseToken) {
    return post(productUrl(productId, purchaseToken) + ":acknowledge");
}

}  // namespace server
