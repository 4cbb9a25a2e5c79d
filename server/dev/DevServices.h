#pragma once
// Development stand-ins for the identity provider and the app store, on loopback only, so the whole
// online path runs on one machine without internet. Never linked into the game server.
//
// Implemented: ID tokens (RS256) for a configured list of test accounts and the JWKS; products,
// client-side purchases (approve, cancel, pending, error), the list of held purchases, the
// server-side purchase API with the JWT-bearer token grant, acknowledge and consume; test hooks
// (expired or wrong-audience tokens, cancel, fail-next). Not implemented: subscriptions, refunds
// with money, real users.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clock.h"
#include "Crypto.h"
#include "HttpServer.h"

namespace devservices {

struct DevAccount {
    std::string id;
    std::string email;
    std::string name;
};

struct DevOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 18481;  // 0: any free port
    std::string dataFolder;       // keys and store state live here
    std::string issuer;           // default "http://127.0.0.1:<port>/idp"
    std::string webClientId = "quillory-dev-web-client";
    std::vector<DevAccount> accounts = {{"dev-alice", "alice@dev.test", "Alice Dev"},
                                        {"dev-bob", "bob@dev.test", "Bob Dev"},
                                        {"dev-carol", "carol@dev.test", "Carol Dev"}};
};

struct DevPurchase {
    std::string orderId;
    std::string token;
    std::string productId;
    std::string account;  // obfuscated account id (the game server's order number)
    int state = 1;        // client side: 1 purchased, 2 pending, 3 cancelled
    std::int64_t purchaseTimeMs = 0;
    bool acknowledged = false;
    bool consumed = false;
};

class DevServices {
  public:
    explicit DevServices(DevOptions options, const server::Clock& clock);
    ~DevServices();
    /// Creates or reads the keys in the data folder and listens; throws when it cannot.
    void start();
    void stop();
    void wait();
    unsigned short port() const;
    std::string baseUrl() const;
    std::string serviceAccountFile() const;

    server::HttpResponse handle(const server::HttpRequest& request);

    // For tests in the same process.
    std::vector<DevPurchase> purchases() const;
    int consumeCalls() const;

  private:
    nlohmann::json idp(const server::HttpRequest& request, const std::string& path, int& status);
    nlohmann::json store(const server::HttpRequest& request, const std::string& path, int& status);
    nlohmann::json storeServer(const server::HttpRequest& request, const std::string& path, int& status);
    nlohmann::json purchaseJson(const DevPurchase& purchase) const;
    void loadKeys();
    void loadState();
    void saveState() const;

    DevOptions options_;
    const server::Clock& clock_;
    server::Pkey idpKey_;
    std::string idpKid_;
    server::Pkey serviceKey_;
    std::string serviceEmail_ = "game-server@quillory-dev.test";
    std::unique_ptr<server::HttpServer> http_;
    mutable std::mutex mutex_;
    std::vector<DevPurchase> purchases_;
    std::map<std::string, std::int64_t> accessTokens_;  // token -> expiry
    int failNext_ = 0;
    int consumeCalls_ = 0;
    std::uint64_t orderCounter_ = 0;
};

}  // namespace devservices
