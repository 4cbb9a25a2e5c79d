// The development identity provider and store answer in the agreed shapes (server/dev/API.md).
#include <gtest/gtest.h>

#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "Crypto.h"
#include "Jwt.h"
#include "ServerHarness.h"
#include "support/SecretsUsed.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Starts the development services on a fresh data folder and a manual clock for each test, and
// talks to them over real HTTP. The members' order matters on the way out: dev is declared last,
// so it is destroyed before the folder and the clock it was given.
class DevServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        devservices::DevOptions options;
        // Port 0 lets the system choose a free port; tests therefore build their addresses from
        // baseUrl().
        options.port = 0;
        options.dataFolder = (dir.path() / "dev").string();
        options.webClientId = kClientId;
        // Runs before the services are constructed, so the key files are in the folder by the time
        // they start.
        seedDevKeys(options.dataFolder);
        dev = std::make_unique<devservices::DevServices>(options, clock);
        dev->start();
    }
    // Returns the HTTP status with the parsed body. Parsing does not throw: a reply that is not
    // JSON becomes a discarded value, which fails the caller's own checks. A null body is sent as
    // an empty one.
    std::pair<int, json> call(const std::string& method, const std::string& path, const json& body = nullptr,
                              const std::map<std::string, std::string>& headers = {}) {
        const auto response = server::httpRequest(method, dev->baseUrl() + path, headers,
                                                  body.is_null() ? "" : body.dump(), std::chrono::seconds(5));
        return {response.status, json::parse(response.body, nullptr, false)};
    }
    server::ManualClock clock{kStartTime};
    TempDir dir;
    std::unique_ptr<devservices::DevServices> dev;
};

TEST_F(DevServicesTest, TheIdentityProviderSignsForItsAccountsAndPublishesItsKey) {
    const auto [status, accounts] = call("GET", "/idp/accounts");
    EXPECT_EQ(status, 200);
    ASSERT_EQ(accounts["accounts"].size(), 3u);
    EXPECT_EQ(accounts["accounts"][0],
              json({{"id", "dev-alice"}, {"email", "alice@dev.test"}, {"name", "Alice Dev"}}));

    // The nonce and the client id go in with the request and must come back inside the signed
    // token as nonce and aud.
    const auto [tokenStatus, token] =
        call("POST", "/idp/token", {{"account", "dev-bob"}, {"nonce", "abc"}, {"client_id", kClientId}});
    ASSERT_EQ(tokenStatus, 200);
    const auto jwt = server::parseJwt(token["id_token"].get<std::string>());
    ASSERT_TRUE(jwt);
    EXPECT_EQ(jwt->claims["iss"], dev->baseUrl() + "/idp");
    EXPECT_EQ(jwt->claims["aud"], kClientId);
    EXPECT_EQ(jwt->claims["nonce"], "abc");
    EXPECT_EQ(jwt->claims["email"], "bob@dev.test");
    // Compares the two claims with each other, so the one-hour lifetime is checked without relying
    // on the clock's start time.
    EXPECT_EQ(jwt->claims["exp"].get<std::int64_t>(), jwt->claims["iat"].get<std::int64_t>() + 3600);
    // The published keys are read with the server's own parser, so this also shows that the server
    // can use them. The token's kid must name one of them, and the signature must verify over the
    // token's signing input.
    const auto keys = server::JwksCache::parse(call("GET", "/idp/jwks").second.dump());
    ASSERT_EQ(keys.count(jwt->header["kid"].get<std::string>()), 1u);
    EXPECT_TRUE(server::verifyRs256(keys.begin()->second, jwt->signingInput, jwt->signature));

    // A client id other than the configured one is refused, and so is an unknown account below.
    // Each request has one thing wrong, so neither 400 can hide the other.
    EXPECT_EQ(
        call("POST", "/idp/token", {{"account", "dev-bob"}, {"nonce", "n"}, {"client_id", "other"}}).first,
        400);
    EXPECT_EQ(
        call("POST", "/idp/token", {{"account", "nobody"}, {"nonce", "n"}, {"client_id", kClientId}}).first,
        400);
}

TEST_F(DevServicesTest, BadPercentEscapesAreTakenAsWrittenNotAnsweredWith500) {
    struct Case {
        const char* method;
        const char* path;
        int status;
    };
    // The expected status is the one each route would give for an ordinary unknown value: an empty
    // list is still 200, an unknown token is 404, and the server API asks for a grant first with
    // 401.
    const std::vector<Case> cases = {
        {"GET", "/store/purchases?account=%zz", 200},        {"GET", "/store/purchases?account=%4", 200},
        {"GET", "/store/purchases?account=50%", 200},        {"POST", "/store/purchases/%g1/consume", 404},
        {"GET", "/store/api/v1/products/%%/tokens/%x", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [status, body] = call(c.method, c.path);
        EXPECT_EQ(status, c.status);
        // Error replies must be JSON objects too, not only the successful ones.
        EXPECT_TRUE(body.is_object());
    }
    // Form bodies are decoded as well as paths, so the same broken escapes are sent there. Which
    // 4xx comes back is left open.
    const auto form = server::httpRequest("POST", dev->baseUrl() + "/store/oauth/token",
                                          {{"Content-Type", "application/x-www-form-urlencoded"}},
                                          "grant_type=%zz&assertion=%", std::chrono::seconds(5));
    EXPECT_GE(form.status, 400);
    EXPECT_LT(form.status, 500);
    // Traced from the left: %41 becomes A, %zz is kept, %4 is kept because + is no hex digit, that
    // + then becomes a space, and the final lone % is kept.
    EXPECT_EQ(server::urlUnescape("a%41%zz%4+b%"), "aA%zz%4 b%");
}

TEST_F(DevServicesTest, TheStoreSellsTheNineProductsWithEveryOutcome) {
    const auto products = call("GET", "/store/products").second["products"];
    ASSERT_EQ(products.size(), 9u);
    EXPECT_EQ(products[0]["product_id"], "com.tessivane.gp99");
    // Prices are in millionths of the currency unit: 990000 is $0.99.
    EXPECT_EQ(products[0]["price_micros"], 990000);
    EXPECT_EQ(products[0]["formatted_price"], "$0.99");
    EXPECT_EQ(products[8]["product_id"], "com.tessivane.gp19999");
    EXPECT_EQ(products[8]["formatted_price"], "$199.99");

    // Drops the HTTP status, because the store reports the outcome of a purchase in response_code.
    auto buy = [&](const json& body) { return call("POST", "/store/purchases", body).second; };
    // Compares the whole body, so a cancelled purchase must not carry a purchase object.
    EXPECT_EQ(buy({{"product_id", "com.tessivane.gp99"}, {"account", "o1"}, {"outcome", "cancel"}}),
              json({{"response_code", 1}}));
    // An error outcome answers 6 unless the request names its own error_code, as the next check
    // does with 3.
    EXPECT_EQ(
        buy({{"product_id", "com.tessivane.gp99"}, {"account", "o1"}, {"outcome", "error"}})["response_code"],
        6);
    EXPECT_EQ(
        buy({{"product_id", "com.tessivane.gp99"}, {"outcome", "error"}, {"error_code", 3}})["response_code"],
        3);
    const auto bought =
        buy({{"product_id", "com.tessivane.gp99"}, {"account", "o1"}, {"outcome", "approve"}});
    ASSERT_EQ(bought["response_code"], 0);
    const auto& purchase = bought["purchase"];
    // Here 1 means purchased and 2 pending. The server API numbers them differently: the next test
    // reads 0 for an approved purchase.
    EXPECT_EQ(purchase["purchase_state"], 1);
    EXPECT_EQ(purchase["obfuscated_account_id"], "o1");
    EXPECT_FALSE(purchase["acknowledged"].get<bool>());
    EXPECT_EQ(purchase["order_id"].get<std::string>().rfind("GPA.dev-", 0), 0u);
    // Another account id does not help: the unconsumed gp99 bought for o1 makes the store answer 7
    // to o2.
    EXPECT_EQ(buy({{"product_id", "com.tessivane.gp99"},
                   {"account", "o2"},
                   {"outcome", "approve"}})["response_code"],
              7);
    const auto pending =
        buy({{"product_id", "com.tessivane.gp499"}, {"account", "o3"}, {"outcome", "pending"}});
    EXPECT_EQ(pending["purchase"]["purchase_state"], 2);
    EXPECT_EQ(call("GET", "/store/purchases?account=o1").second["purchases"].size(), 1u);
    // An empty account lists the purchases of all accounts: o1's approved one and o3's pending
    // one. The cancelled, failed and refused attempts left nothing behind.
    EXPECT_EQ(call("GET", "/store/purchases?account=").second["purchases"].size(), 2u);
    const std::string token = pending["purchase"]["purchase_token"];
    // Approving a pending purchase moves it from state 2 to 1.
    EXPECT_EQ(call("POST", "/store/purchases/" + token + "/approve").second["purchase_state"], 1);
    EXPECT_EQ(call("POST", "/store/purchases/unknown/approve").first, 404);
}

TEST_F(DevServicesTest, TheServerApiNeedsAGrantSignedWithTheServiceAccountKey) {
    // Every request is logged by its path, with the purchase token in it redacted.
    std::ostringstream log;
    const auto previous = spdlog::default_logger();
    auto capture =
        std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    capture->set_level(spdlog::level::info);
    spdlog::set_default_logger(capture);
    // Puts the previous logger back in a destructor, because a failing ASSERT leaves the test
    // early. Being declared after log, it runs before the stream that the capture logger writes to
    // is destroyed.
    struct Restore {
        std::shared_ptr<spdlog::logger> logger;
        ~Restore() { spdlog::set_default_logger(logger); }
    } restore{previous};

    const std::string token =
        call("POST", "/store/purchases",
             {{"product_id", "com.tessivane.gp99"}, {"account", "o1"}, {"outcome", "approve"}})
            .second["purchase"]["purchase_token"];
    engine::testing::recordSecretUsed(token);
    const std::string path = "/store/api/v1/products/com.tessivane.gp99/tokens/" + token;
    // The token in the path is valid, so these two 401 answers are about the missing and the
    // made-up bearer alone.
    EXPECT_EQ(call("GET", path).first, 401);
    EXPECT_EQ(call("GET", path, nullptr, {{"Authorization", "Bearer made-up"}}).first, 401);

    server::ServiceAccount account;
    std::string error;
    ASSERT_TRUE(server::loadServiceAccount(dev->serviceAccountFile(), account, error)) << error;
    // Exchanges a signed assertion for an access token. Key and issuer are parameters so that each
    // can be wrong while the other is right. The times come from the same manual clock that the
    // services run on.
    auto grant = [&](const server::Pkey& key, const std::string& issuer) {
        const auto now = clock.now();
        const auto assertion = server::makeJwtRs256(
            {{"alg", "RS256"}, {"typ", "JWT"}},
            {{"iss", issuer}, {"aud", account.tokenUri}, {"iat", now}, {"exp", now + 3600}}, key);
        return server::httpRequest(
            "POST", account.tokenUri, {{"Content-Type", "application/x-www-form-urlencoded"}},
            "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + assertion,
            std::chrono::seconds(5));
    };
    // First a fresh key under the right issuer, then the right key under a foreign issuer. Both
    // must match before a token is granted.
    EXPECT_EQ(grant(server::generateRsaKey(2048), account.clientEmail).status, 400);
    EXPECT_EQ(grant(account.privateKey, "someone@else.test").status, 400);
    const auto granted = grant(account.privateKey, account.clientEmail);
    ASSERT_EQ(granted.status, 200);
    const std::string bearer = "Bearer " + json::parse(granted.body)["access_token"].get<std::string>();
    const auto [status, purchase] = call("GET", path, nullptr, {{"Authorization", bearer}});
    ASSERT_EQ(status, 200);
    EXPECT_EQ(purchase["purchaseState"], 0);
    EXPECT_EQ(purchase["consumptionState"], 0);
    EXPECT_EQ(purchase["obfuscatedExternalAccountId"], "o1");
    // Consuming flips consumptionState from 0 to 1, yet the token can still be looked up here. The
    // store's own list drops the purchase, as checked further down.
    EXPECT_EQ(call("POST", path + ":consume", nullptr, {{"Authorization", bearer}}).first, 200);
    EXPECT_EQ(call("GET", path, nullptr, {{"Authorization", bearer}}).second["consumptionState"], 1);
    // With a valid bearer an unknown purchase token is 404, so the 401 answers above really came
    // from the authorisation check.
    EXPECT_EQ(call("GET", "/store/api/v1/products/com.tessivane.gp99/tokens/unknown", nullptr,
                   {{"Authorization", bearer}})
                  .first,
              404);
    EXPECT_TRUE(call("GET", "/store/purchases?account=").second["purchases"].empty());
    // Sent for the log line it leaves; the reply is not looked at.
    call("POST", "/store/purchases/" + token + "/approve");
    EXPECT_NE(log.str().find("path=/store/purchases/<redacted>/approve"), std::string::npos) << log.str();
    // The token must appear nowhere in the captured log, which by now covers the lookups, the
    // consume and the approve.
    EXPECT_EQ(log.str().find(token), std::string::npos);
    // Only the token is replaced: the :consume suffix that shared its path segment stays readable.
    EXPECT_NE(
        log.str().find("path=/store/api/v1/products/com.tessivane.gp99/tokens/<redacted>:consume status=200"),
        std::string::npos)
        << log.str();
}

TEST_F(DevServicesTest, KeysAreKeptOwnerOnlyAndReusedAcrossStarts) {
    const auto jwks = call("GET", "/idp/jwks").second;
    // Stopped here because make_unique below builds the new services before the old ones are
    // destroyed.
    dev->stop();
    for (const char* name : {"idp-key.pem", "service-account.json"}) {
        // Masks out everything but the group and other bits; none of those may be set on either
        // key file.
        const auto perms = std::filesystem::status(dir.path() / "dev" / name).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << name;
    }
    // The same folder without seeding it again: an equal key set afterwards can only come from
    // what the folder already held.
    devservices::DevOptions options;
    options.port = 0;
    options.dataFolder = (dir.path() / "dev").string();
    dev = std::make_unique<devservices::DevServices>(options, clock);
    dev->start();
    EXPECT_EQ(call("GET", "/idp/jwks").second, jwks);
}

TEST(DevServicesListenTest, RefusesAnythingButLoopback) {
    server::ManualClock clock{kStartTime};
    TempDir dir;
    devservices::DevOptions options;
    // This address means all network interfaces. Construction accepts it, and the refusal comes
    // from start().
    options.address = "0.0.0.0";
    options.port = 0;
    options.dataFolder = dir.path().string();
    devservices::DevServices services(options, clock);
    EXPECT_THROW(services.start(), std::runtime_error);
}

}  // namespace
