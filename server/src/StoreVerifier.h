#pragma once
// The app store as the server sees it: look a purchase up by product and token, then complete it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Clock.h"
#include "Crypto.h"

namespace server {

struct StorePurchase {
    std::string productId;
    std::string orderId;
    int purchaseState = 0;  // 0 purchased, 1 cancelled, 2 pending
    int consumptionState = 0;
    int acknowledgementState = 0;
    std::string obfuscatedAccountId;
};

enum class StoreStatus { Ok, NotFound, Unavailable };

struct StoreLookup {
    StoreStatus status = StoreStatus::Unavailable;
    StorePurchase purchase;
};

class StoreVerifier {
  public:
    virtual ~StoreVerifier() = default;
    virtual StoreLookup getPurchase(const std::string& productId, const std::string& purchaseToken) = 0;
    /// True once the store confirmed (also when it had been done before).
    virtual bool consume(const std::string& productId, const std::string& purchaseToken) = 0;
    virtual bool acknowledge(const std::string& productId, const std::string& purchaseToken) = 0;
};

struct ServiceAccount {
    std::string clientEmail;
    Pkey privateKey;
    std::string tokenUri;
};

/// Reads a service-account key file (JSON with client_email, private_key, token_uri).
bool loadServiceAccount(const std::string& path, ServiceAccount& out, std::string& error);

/// Client of the store's server API for one-time products, authorised by the OAuth 2 JWT-bearer
/// grant with the service account's RS256 key; the access token is kept until shortly before expiry.
class StoreApiClient final : public StoreVerifier {
  public:
    StoreApiClient(std::string baseUrl, ServiceAccount account, const Clock& clock,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    StoreLookup getPurchase(const std::string& productId, const std::string& purchaseToken) override;
    bool consume(const std::string& productId, const std::string& purchaseToken) override;
    bool acknowledge(const std::string& productId, const std::string& purchaseToken) override;

  private:
    std::string accessToken(bool forceNew);
    std::string productUrl(const std::string& productId, const std::string& purchaseToken) const;
    bool post(const std::string& url);

    std::string baseUrl_;
    ServiceAccount account_;
    const Clock& clock_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::string token_;
    std::int64_t tokenExpiresAt_ = 0;
};

}  // namespace server
