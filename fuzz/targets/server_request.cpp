// The game server's request handling: raw HTTP/1.1 bytes read as the server reads them (its header
// and body limits), then answered by the game API on SQLite with a scripted store. So that the
// fuzzer gets past the checks a forger cannot, a few placeholders are filled in before the request
// is handled: X-Timestamp "@now", X-Sign "@sign", "Bearer @session", and "@id_token" in the body (a
// valid ID token for the nonce "fuzz-nonce-0001"). Every answer must be the JSON envelope, never an
// internal error, and never carry the application secret or the caller's session token unless the
// caller sent that text itself.
// (The server links no engine, so this target does without the engine's fuzz support.)
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <spdlog/spdlog.h>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "Crypto.h"
#include "GameServer.h"
#include "Jwt.h"
#include "Products.h"

namespace {

namespace http = boost::beast::http;
using nlohmann::json;

constexpr const char* AppId = "quillory-fuzz";
constexpr const char* AppSecret = "fuzz-app-secret-5c1e0b7a93d2";
constexpr const char* Issuer = "https://idp.fuzz.test";
constexpr const char* Audience = "quillory-fuzz-web-client";
constexpr const char* Nonce = "fuzz-nonce-0001";
constexpr const char* OrderNo = "ofuzz0000000000000000000000000001";

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Purchases by their token: "missing..." is unknown, "down..." finds the store unreachable,
// "pending..." and "cancelled..." are in those states, and the text after the last "|" is the
// purchase's account tag (the order number it was made for).
class ScriptedStore final : public server::StoreVerifier {
  public:
    server::StoreLookup getPurchase(const std::string& productId, const std::string& token) override {
        server::StoreLookup lookup;
        if (token.rfind("down", 0) == 0)
            return lookup;
        if (token.rfind("missing", 0) == 0) {
            lookup.status = server::StoreStatus::NotFound;
            return lookup;
        }
        lookup.status = server::StoreStatus::Ok;
        lookup.purchase.productId = productId;
        lookup.purchase.orderId = "GPA." + server::sha256Hex(token).substr(0, 16);
        lookup.purchase.purchaseState = token.rfind("pending", 0) == 0     ? 2
                                        : token.rfind("cancelled", 0) == 0 ? 1
                                                                           : 0;
        const auto bar = token.rfind('|');
        lookup.purchase.obfuscatedAccountId = bar == std::string::npos ? "" : token.substr(bar + 1);
        return lookup;
    }
    bool consume(const std::string&, const std::string&) override { return true; }
    bool acknowledge(const std::string&, const std::string&) override { return true; }
};

struct Harness {
    server::ManualClock clock{1'800'000'000};
    std::filesystem::path dir;
    server::ServerConfig config;
    std::unique_ptr<server::Storage> storage;
    server::LegalLibrary legal;
    server::Pkey idpKey = server::generateRsaKey(2048);
    std::string kid = "fuzz-key-1";
    std::unique_ptr<server::JwksCache> keys;
    ScriptedStore store;
    std::unique_ptr<server::GameServer> game;
    std::string sessionToken = server::randomToken(32);
    std::atomic<int> tokens{0};

    Harness() {
        spdlog::set_level(spdlog::level::off);
        char pattern[] = "/tmp/quillory-fuzz-server-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr);
        dir = pattern;
        config.database = "sqlite:" + (dir / "server.db").string();
        config.appSecrets = {{AppId, AppSecret}};
        config.idIssuers = {Issuer};
        config.idAudience = Audience;
        config.legalFolder = QUILLORY_SOURCE_DIR "/server/data/legal";
        config.redeemPerMinute = 1000000;
        storage = server::openStorage(config.database, 2);
        storage->migrate();
        std::string error;
        legal.load(config.legalFolder, "en", error);
        std::string n, e;
        server::rsaJwkParts(idpKey, n, e);
        const std::string jwks =
            json{{"keys", {{{"kty", "RSA"}, {"kid", kid}, {"use", "sig"}, {"n", n}, {"e", e}}}}}.dump();
        keys =
            std::make_unique<server::JwksCache>([jwks] { return std::optional<std::string>(jwks); }, clock);
        game = std::make_unique<server::GameServer>(config, *storage, store, *keys, legal, clock);

        bool created = false;
        const server::Account account = storage->ensureAccount("fuzz-subject", "Fuzz", clock.now(), created);
        storage->createSession(server::sha256Hex(sessionToken), account.id, clock.now(),
                               clock.now() + std::int64_t{100} * 365 * 24 * 3600);
        storage->createOrder(
            {OrderNo, account.id, server::rechargeProducts().front().productId, "created", clock.now()});
        for (const char* code : {"WELCOME", "SPENT", "OLD", "OFF"}) {
            server::GiftCode gift;
            gift.code = code;
            gift.reward = R"({"rewards":{"1":100,"2":1}})";
            gift.maxUses = std::string(code) == "SPENT" ? 1 : 1000000;
            gift.uses = std::string(code) == "SPENT" ? 1 : 0;
            gift.expiresAt = std::string(code) == "OLD" ? clock.now() - 1 : 0;
            gift.disabled = std::string(code) == "OFF";
            gift.createdAt = clock.now();
            storage->addGiftCode(gift);
        }
    }

    // The database goes with the harness, at the end of the run.
    ~Harness() {
        game.reset();
        storage.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    static Harness& Get() {
        static Harness harness;
        return harness;
    }

    std::string IdToken() {
        const std::int64_t now = clock.now();
        const json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid}};
        const json claims = {{"iss", Issuer},
                             {"aud", Audience},
                             {"sub", "fuzz-subject-" + std::to_string(tokens % 4)},
                             {"name", "Fuzz Player"},
                             {"nonce", Nonce},
                             {"iat", now},
                             {"exp", now + 3600},
                             {"jti", std::to_string(tokens++)}};
        return server::makeJwtRs256(header, claims, idpKey);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = Harness::Get();

    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(h.config.headerLimitBytes));
    parser.body_limit(h.config.bodyLimitBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (!ec && !parser.is_done())
        parser.put_eof(ec);
    if (ec || !parser.is_done())
        return 0;  // answered by the HTTP layer as a malformed or oversized request
    server::HttpRequest request = parser.release();

    std::string timestamp(request["X-Timestamp"]);
    if (timestamp == "@now") {
        timestamp = std::to_string(h.clock.now());
        request.set("X-Timestamp", timestamp);
    }
    if (request["X-Sign"] == "@sign")
        request.set("X-Sign", server::md5Hex(std::string(request["X-App-Id"]) + timestamp + AppSecret));
    if (request[http::field::authorization] == "Bearer @session")
        request.set(http::field::authorization, "Bearer " + h.sessionToken);
    if (request.body().find("@id_token") != std::string::npos)
        ReplaceAll(request.body(), "@id_token", h.IdToken());

    const server::HttpResponse response = h.game->handle(request);
    Check(response.result() != http::status::internal_server_error);
    const auto envelope = nlohmann::ordered_json::parse(response.body(), nullptr, false);
    Check(envelope.is_object() && envelope.size() == 3 && envelope["code"].is_number_integer() &&
          envelope["message"].is_string() && envelope.contains("data"));
    // A value the caller sent itself may come back (a display name, say); any other is a leak.
    auto leaked = [&](const std::string& secret) {
        return response.body().find(secret) != std::string::npos &&
               request.body().find(secret) == std::string::npos &&
               std::string_view(request.target()).find(secret) == std::string_view::npos;
    };
    Check(!leaked(AppSecret));
    Check(!leaked(h.sessionToken));
    h.clock.advance(1);
    return 0;
}
