#pragma once
// A game server and the development services in this process, on free loopback ports, on one
// stepped clock; SQLite in a temporary folder. Requests are signed like the game signs them.
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Config.h"
#include "DevServices.h"
#include "GameServer.h"
#include "HttpClient.h"

namespace servertest {

inline constexpr std::int64_t kStartTime = 1'800'000'000;
inline constexpr const char* kAppId = "quillory-test";
inline constexpr const char* kAppSecret = "test-secret-0123456789abcdef";
inline constexpr const char* kClientId = "quillory-test-web-client";

/// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct Reply {
    int status = 0;
    nlohmann::ordered_json body;  // the envelope, members in the order sent
    int code() const { return body.value("code", -1); }
    std::string message() const { return body.value("message", ""); }
    const nlohmann::ordered_json& data() const { return body["data"]; }
};

/// Copies the process-wide development keys into a devservices data folder.
void seedDevKeys(const std::string& folder);

/// Writes a small legal folder: English and German terms and privacy documents.
void writeLegalFolder(const std::filesystem::path& folder);

class ServerHarness {
  public:
    /// `database`: "" for SQLite in the temporary folder, else a storage address.
    explicit ServerHarness(const std::string& database = "", server::ServerConfig config = {});
    ~ServerHarness();

    server::ManualClock clock{kStartTime};
    TempDir dir;
    server::ServerConfig config;
    std::unique_ptr<devservices::DevServices> dev;
    std::unique_ptr<server::Storage> storage;
    server::LegalLibrary legal;
    std::unique_ptr<server::JwksCache> keys;
    std::unique_ptr<server::StoreVerifier> store;
    std::unique_ptr<server::GameServer> game;
    std::unique_ptr<server::HttpServer> http;

    std::string url(const std::string& path) const;
    /// Headers as the game builds them, at the clock's time.
    std::map<std::string, std::string> signedHeaders(const std::string& token = "") const;
    Reply call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
               const std::string& token = "") const;
    Reply raw(const std::string& method, const std::string& path,
              const std::map<std::string, std::string>& headers, const std::string& body) const;

    /// An ID token from the development identity provider.
    std::string idToken(const std::string& account, const std::string& nonce,
                        const nlohmann::json& extra = {}) const;
    /// Signs in through /api/v1/auth/google with consent; returns the session token.
    std::string signIn(const std::string& account = "dev-alice");
    /// A purchase in the development store: its token.
    std::string buy(const std::string& productId, const std::string& orderNo,
                    const std::string& outcome = "approve");
    std::string createOrder(const std::string& session, const std::string& productId);
};

}  // namespace servertest
