#include "ServerHarness.h"

#include <fstream>
#include <mutex>
#include <random>

#include <spdlog/spdlog.h>

#include "Crypto.h"
#include "ServerApp.h"
#include "support/SecretsUsed.h"

namespace servertest {

namespace fs = std::filesystem;
using nlohmann::json;

TempDir::TempDir() {
    std::random_device random;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    path_ = fs::temp_directory_path() /
            ("quillory-server-test-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw. A folder that
    // cannot be deleted is simply left behind.
    fs::remove_all(path_, ignored);
}

// English gets both documents and German just the terms, so there is a locale with a document
// missing. English is also the locale passed to legal.load() by the harness.
void writeLegalFolder(const fs::path& folder) {
    auto write = [&](const std::string& locale, const std::string& name, const json& doc) {
        fs::create_directories(folder / locale);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the folder is loaded.
        std::ofstream(folder / locale / (name + ".json")) << doc.dump(2);
    };
    const json paragraph = {{"type", "paragraph"}, {"runs", {{{"text", "Play fair. "}, {"bold", true}}}}};
    write("en", "terms_of_service",
          {{"document_type", "terms_of_service"},
           {"title", "Terms of Service"},
           {"version", "1.0"},
           {"effective_at", "2026-01-01"},
           {"blocks", {{{"type", "heading"}, {"level", 1}, {"text", "Terms"}}, paragraph}}});
    write("en", "privacy_policy",
          {{"document_type", "privacy_policy"},
           {"title", "Privacy Policy"},
           {"version", "1.0"},
           {"effective_at", "2026-01-01"},
           {"blocks", {paragraph}}});
    write("de", "terms_of_service",
          {{"document_type", "terms_of_service"},
           {"title", "Nutzungsbedingungen"},
           {"version", "1.0"},
           {"effective_at", "2026-01-01"},
           {"blocks", {paragraph}}});
}

void seedDevKeys(const std::string& folder) {
    // RSA key generation is the slowest step of a test; every harness of this process shares one
    // pair of development keys.
    static const TempDir seed;
    // The flag lets several threads build harnesses at once: one makes the keys while the others
    // wait. If making them throws, the next caller tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        server::SystemClock clock;
        devservices::DevOptions options;
        options.port = 0;
        options.dataFolder = seed.path().string();
        devservices::DevServices services(options, clock);
        // Starting the services once on a free port leaves the key files in the seed folder. They
        // are stopped at once, since nothing but the files is wanted.
        services.start();
        services.stop();
    });
    fs::create_directories(folder);
    for (const char* name : {"idp-key.pem", "service-account.json"}) {
        // Each harness works on its own copy, so it can do as it likes with its folder without
        // disturbing the shared pair.
        fs::copy_file(seed.path() / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
}

ServerHarness::ServerHarness(const std::string& database, server::ServerConfig base)
    : config(std::move(base)) {
    spdlog::set_level(spdlog::level::warn);
    devservices::DevOptions options;
    options.port = 0;
    options.dataFolder = (dir.path() / "dev").string();
    // The keys have to be in place before the services are created, so that they find a pair and
    // need not generate one.
    seedDevKeys(options.dataFolder);
    options.webClientId = kClientId;
    dev = std::make_unique<devservices::DevServices>(options, clock);
    // The services must be running before baseUrl() is used below, because port 0 leaves the
    // choice of the port to the system.
    dev->start();

    // Without a database given, a new SQLite file in the harness's own folder is used, so it
    // starts empty and disappears with the folder. A given database is used as it is, including
    // what it already holds.
    config.database = database.empty() ? "sqlite:" + (dir.path() / "server.db").string() : database;
    config.appSecrets = {{kAppId, kAppSecret}};
    engine::testing::recordSecretUsed(kAppSecret);
    // Issuer, audience and key address must agree with what the development identity provider puts
    // in its tokens, otherwise no sign-in would pass.
    config.idIssuers = {dev->baseUrl() + "/idp"};
    config.idAudience = kClientId;
    config.jwksUrl = dev->baseUrl() + "/idp/jwks";
    config.legalFolder = (dir.path() / "legal").string();
    writeLegalFolder(config.legalFolder);

    storage = server::openStorage(config.database, 4);
    // The tables have to exist before the game server handles its first request.
    storage->migrate();
    std::string error;
    legal.load(config.legalFolder, "en", error);
    keys = std::make_unique<server::JwksCache>(server::JwksCache::urlLoader(config.jwksUrl), clock);
    server::ServiceAccount account;
    server::loadServiceAccount(dev->serviceAccountFile(), account, error);
    store = std::make_unique<server::StoreApiClient>(dev->baseUrl() + "/store/api/v1", account, clock);
    game = std::make_unique<server::GameServer>(config, *storage, *store, *keys, legal, clock);
    server::HttpServerOptions http_options;
    http_options.port = 0;
    http_options.headerLimit = config.headerLimitBytes;
    http_options.bodyLimit = config.bodyLimitBytes;
    http_options.readTimeout = std::chrono::milliseconds(config.readTimeoutMs);
    http_options.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMs);
    http_options.workers = config.workers;
    http_options.queueLimit = config.queueLimit;
    http_options.runInline = &server::GameServer::answersWithoutDatabase;
    // The handler keeps a pointer to this harness, so the harness must stay where it is and
    // outlive the HTTP server's last request.
    http = std::make_unique<server::HttpServer>(
        http_options, [this](const server::HttpRequest& r) { return game->handle(r); });
    http->start();
    server::addServerGauges(game->metrics(), *http, *storage, game->completions());
}

ServerHarness::~ServerHarness() {
    // The HTTP server is stopped first, so that no request is still being handled when the store
    // and identity provider go away and the members are destroyed.
    http->stop();
    dev->stop();
}

std::string ServerHarness::url(const std::string& path) const {
    // The port is asked for at each call because it was picked by the system when the server
    // started.
    return "http://127.0.0.1:" + std::to_string(http->port()) + path;
}

std::map<std::string, std::string> ServerHarness::signedHeaders(const std::string& token) const {
    // The harness clock is used, not the system's. After a test has advanced it, new signatures
    // are still fresh for the server.
    const std::string timestamp = std::to_string(clock.now());
    std::map<std::string, std::string> headers = {
        {"X-App-Id", kAppId},
        {"X-Timestamp", timestamp},
        {"X-Sign", server::md5Hex(std::string(kAppId) + timestamp + kAppSecret)},
        {"Content-Type", "application/json"}};
    engine::testing::recordSecretUsed(headers["X-Sign"]);
    // An empty token means no Authorization header, not an empty one. The tests for a missing
    // session rely on this.
    if (!token.empty()) {
        headers["Authorization"] = "Bearer " + token;
    }
    return headers;
}

Reply ServerHarness::raw(const std::string& method, const std::string& path,
                         const std::map<std::string, std::string>& headers, const std::string& body) const {
    const auto response = server::httpRequest(method, url(path), headers, body, std::chrono::seconds(5));
    Reply reply;
    reply.status = response.status;
    // With exceptions switched off, a body that is not JSON gives a discarded value, so a test can
    // still look at the status.
    reply.body = nlohmann::ordered_json::parse(response.body, nullptr, false);
    return reply;
}

Reply ServerHarness::call(const std::string& method, const std::string& path, const json& body,
                          const std::string& token) const {
    // A null body is sent as no body, while an empty object is sent as "{}".
    return raw(method, path, signedHeaders(token), body.is_null() ? "" : body.dump());
}

std::string ServerHarness::idToken(const std::string& account, const std::string& nonce,
                                   const json& extra) const {
    json request = {{"account", account}, {"nonce", nonce}, {"client_id", kClientId}};
    if (extra.is_object()) {
        // The extra fields are merged last, so they can replace the account, nonce or client id as
        // well as add to them.
        request.update(extra);
    }
    const auto response = server::httpRequest("POST", dev->baseUrl() + "/idp/token", {}, request.dump(),
                                              std::chrono::seconds(5));
    const std::string token = json::parse(response.body).value("id_token", "");
    engine::testing::recordSecretUsed(token);
    engine::testing::recordSecretUsed(nonce);
    return token;
}

std::string ServerHarness::signIn(const std::string& account) {
    // The nonce is new for each sign-in and goes into both the ID token and the request, where the
    // two have to match.
    const std::string nonce = server::randomToken(24);
    const auto reply = call("POST", "/api/v1/auth/google",
                            {{"id_token", idToken(account, nonce)},
                             {"nonce", nonce},
                             {"display_name", account},
                             {"accepted_terms", true}});
    const std::string session = reply.code() == 0 ? reply.data().value("token", "") : "";
    engine::testing::recordSecretUsed(session);
    return session;
}

std::string ServerHarness::buy(const std::string& productId, const std::string& orderNo,
                               const std::string& outcome) {
    const auto response = server::httpRequest(
        "POST", dev->baseUrl() + "/store/purchases", {},
        json{{"product_id", productId}, {"account", orderNo}, {"outcome", outcome}}.dump(),
        std::chrono::seconds(5));
    const json body = json::parse(response.body);
    // An answer without a purchase gives an empty token and no exception, so the failure appears
    // where the token is used.
    const std::string token = body.contains("purchase") ? body["purchase"].value("purchase_token", "") : "";
    engine::testing::recordSecretUsed(token);
    return token;
}

std::string ServerHarness::createOrder(const std::string& session, const std::string& productId) {
    const auto reply = call("POST", "/api/v1/recharge/create", {{"product_id", productId}}, session);
    return reply.code() == 0 ? reply.data().value("order_no", "") : "";
}

}  // namespace servertest
