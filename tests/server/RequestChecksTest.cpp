// Every API call is checked for a known app, a fresh timestamp and the signature before anything
// else; authorised calls then need a live session, and only that failure is a 401.
#include <gtest/gtest.h>

#include "Crypto.h"
#include "ServerHarness.h"

using namespace servertest;
using nlohmann::json;

namespace {

// No account is signed in up front, because several tests need requests without a session. Tests
// of the headers use raw(), since call() would sign the request correctly.
class RequestChecksTest : public ::testing::Test {
  protected:
    ServerHarness harness;
};

TEST_F(RequestChecksTest, RefusesBadSignaturesWithForbiddenBeforeReadingTheBody) {
    // The time comes from the harness clock, which the server reads too, so the ages of 301
    // seconds below are exact and do not depend on how fast the test runs.
    const std::int64_t now = harness.clock.now();
    // This repeats the formula of ServerHarness::signedHeaders(), the MD5 of app id, timestamp and
    // secret joined without separators, but lets each part be wrong on its own.
    auto sign = [](const std::string& app, std::int64_t ts, const std::string& secret) {
        return server::md5Hex(app + std::to_string(ts) + secret);
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> headers;
    };
    // A case breaks one thing and keeps the rest valid. The unknown app, for example, has a fresh
    // timestamp and a signature that fits its own id, so nothing but the id can be refused. The
    // two timestamp cases are signed for the same shifted second that they send, which leaves the
    // age as the reason.
    const std::vector<Case> cases = {
        {"no headers", {}},
        {"unknown app",
         {{"X-App-Id", "other"},
          {"X-Timestamp", std::to_string(now)},
          {"X-Sign", sign("other", now, kAppSecret)}}},
        {"wrong secret",
         {{"X-App-Id", kAppId},
          {"X-Timestamp", std::to_string(now)},
          {"X-Sign", sign(kAppId, now, "guess")}}},
        {"upper-case digest",
         {{"X-App-Id", kAppId},
          {"X-Timestamp", std::to_string(now)},
          {"X-Sign",
           [&] {
               // The digest is right except for its case, which shows that the comparison is exact
               // and takes lower-case hex.
               auto s = sign(kAppId, now, kAppSecret);
               for (auto& c : s)
                   c = static_cast<char>(std::toupper(c));
               return s;
           }()}}},
        {"old timestamp",
         {{"X-App-Id", kAppId},
          {"X-Timestamp", std::to_string(now - 301)},
          {"X-Sign", sign(kAppId, now - 301, kAppSecret)}}},
        {"future timestamp",
         {{"X-App-Id", kAppId},
          {"X-Timestamp", std::to_string(now + 301)},
          {"X-Sign", sign(kAppId, now + 301, kAppSecret)}}},
        {"timestamp not a number",
         {{"X-App-Id", kAppId}, {"X-Timestamp", "1e9"}, {"X-Sign", sign(kAppId, 0, kAppSecret)}}},
        {"signature of another second",
         {{"X-App-Id", kAppId},
          {"X-Timestamp", std::to_string(now)},
          {"X-Sign", sign(kAppId, now - 1, kAppSecret)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This endpoint needs no session, so a refusal here comes from the header checks alone.
        const auto reply = harness.raw("GET", "/api/v1/legal/login-bundle", c.headers, "");
        EXPECT_EQ(reply.status, 403);
        EXPECT_NE(reply.code(), 0);
        EXPECT_TRUE(reply.body["data"].is_null());
    }
    // The control: the same endpoint answers normally once the headers are right, so the 403s
    // above were not caused by the path.
    EXPECT_EQ(harness.call("GET", "/api/v1/legal/login-bundle").status, 200);
}

TEST_F(RequestChecksTest, ASignatureReplayedAfterTheWindowIsRefused) {
    // The headers are made once and kept, so their timestamp stays fixed while the clock moves on.
    const auto headers = harness.signedHeaders();
    EXPECT_EQ(harness.raw("GET", "/api/v1/legal/login-bundle", headers, "").status, 200);
    // The signature is now 299 seconds old and still accepted, although it has been used before.
    // Two seconds later it is 301 seconds old and refused, so the limit lies between the two.
    harness.clock.advance(299);
    EXPECT_EQ(harness.raw("GET", "/api/v1/legal/login-bundle", headers, "").status, 200);
    harness.clock.advance(2);
    EXPECT_EQ(harness.raw("GET", "/api/v1/legal/login-bundle", headers, "").status, 403);
}

TEST_F(RequestChecksTest, AuthorisedEndpointsAnswer401WithoutALiveSession) {
    const std::string session = harness.signIn();
    ASSERT_FALSE(session.empty());
    const std::vector<std::pair<std::string, std::string>> endpoints = {
        {"POST", "/api/v1/recharge/create"},
        {"POST", "/api/v1/recharge/submit"},
        {"POST", "/api/v1/recharge/recover"},
        {"GET", "/api/v1/recharge/query?order_no=x"},
        {"POST", "/api/v1/gamedata/save"},
        {"GET", "/api/v1/gamedata/load?key=k"},
        {"POST", "/api/v1/redeem"}};
    for (const auto& [method, path] : endpoints) {
        SCOPED_TRACE(path);
        // The GET endpoints get a null value, which call() sends as an empty body, and the POST
        // endpoints get an empty JSON object.
        const nlohmann::json body = method == "POST" ? nlohmann::json::object() : nlohmann::json();
        // Without a session argument no Authorization header is sent at all. The next line covers
        // the other case, a header with an unknown token.
        EXPECT_EQ(harness.call(method, path, body).status, 401);
        EXPECT_EQ(harness.call(method, path, body, "not-a-session").status, 401);
        // With a live session these requests are still incomplete and may be refused for other
        // reasons, so the test asks only that the answer is not a 401.
        EXPECT_NE(harness.call(method, path, body, session).status, 401);
    }
    // Expiry: the session lives for the configured time and not a second longer.
    harness.clock.advance(harness.config.sessionTtlSeconds - 1);
    EXPECT_EQ(harness.call("GET", "/api/v1/gamedata/load?key=k", nullptr, session).status, 200);
    // This step reaches the configured lifetime exactly. At ttl - 1 seconds the session worked, at
    // ttl it is gone, so the end is exclusive.
    harness.clock.advance(1);
    EXPECT_EQ(harness.call("GET", "/api/v1/gamedata/load?key=k", nullptr, session).status, 401);
}

TEST_F(RequestChecksTest, ARevokedSessionIs401) {
    const std::string session = harness.signIn();
    // Sessions are kept under the hash of their token, so the hash is what has to be given here.
    // The raw token would match nothing.
    harness.storage->revokeSession(server::sha256Hex(session));
    EXPECT_EQ(harness.call("GET", "/api/v1/gamedata/load?key=k", nullptr, session).status, 401);
}

TEST_F(RequestChecksTest, SessionTokensAreStoredOnlyAsHashes) {
    const std::string session = harness.signIn();
    // Base64url carries 6 bits per character and is used without padding: 256 / 6 is 42.7, rounded
    // up to 43.
    EXPECT_EQ(session.size(), 43u);  // 256 bits in Base64url
    EXPECT_TRUE(harness.storage->findSession(server::sha256Hex(session), harness.clock.now()).has_value());
    // Looking up the token itself must fail. If it succeeded, the database would contain values
    // that can be used directly as sessions.
    EXPECT_FALSE(harness.storage->findSession(session, harness.clock.now()).has_value());
}

TEST_F(RequestChecksTest, UnknownPathsMethodsAndBodiesGetEnvelopes) {
    EXPECT_EQ(harness.call("GET", "/api/v1/nothing").status, 404);
    // The path exists but takes POST, so it is answered with 405 and not with the 404 of an
    // unknown path.
    EXPECT_EQ(harness.call("GET", "/api/v1/auth/google").status, 405);
    // The headers are signed properly, so the request gets past the checks and it is the body that
    // is refused, with a code inside a 200 answer.
    const auto notJson = harness.raw("POST", "/api/v1/auth/google", harness.signedHeaders(), "<html>");
    EXPECT_EQ(notJson.status, 200);
    EXPECT_NE(notJson.code(), 0);
    // The health check is the exception to the signature rule: it is called with no headers at all
    // and must still answer.
    const auto health = harness.raw("GET", "/healthz", {}, "");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.code(), 0);
    EXPECT_EQ(health.data()["status"], "ok");
}

TEST_F(RequestChecksTest, BodiesOfTheWrongShapeAreCallerErrorsNeverServerErrors) {
    const std::string session = harness.signIn("dev-alice");
    const std::string nonce = "nonce-shape";
    // The ID token is for dev-bob, who has not signed in on this harness. As a newcomer he has to
    // accept the terms, which the first case depends on. The session above belongs to another
    // account for that reason.
    const std::string token = harness.idToken("dev-bob", nonce);
    struct Case {
        const char* name;
        const char* path;
        json body;
        bool authorised;
        int code;
    };
    // Fields of the wrong type expect kBadRequest. A null is treated as a missing field, which is
    // harmless for the terms flag but still a bad request for the value of a save.
    const std::vector<Case> cases = {
        // null is "not given": a newcomer who did not accept the terms is told so.
        {"terms null",
         "/api/v1/auth/google",
         {{"id_token", token}, {"nonce", nonce}, {"accepted_terms", nullptr}},
         false,
         server::codes::kTermsNotAccepted},
        {"terms text",
         "/api/v1/auth/google",
         {{"id_token", token}, {"nonce", nonce}, {"accepted_terms", "yes"}},
         false,
         server::codes::kBadRequest},
        {"token number",
         "/api/v1/auth/google",
         {{"id_token", 5}, {"nonce", nonce}},
         false,
         server::codes::kBadRequest},
        {"name list",
         "/api/v1/auth/google",
         {{"id_token", token}, {"nonce", nonce}, {"display_name", json::array()}},
         false,
         server::codes::kBadRequest},
        {"key number",
         "/api/v1/gamedata/save",
         {{"key", 5}, {"value", "x"}},
         true,
         server::codes::kBadRequest},
        {"value null",
         "/api/v1/gamedata/save",
         {{"key", "k"}, {"value", nullptr}},
         true,
         server::codes::kBadRequest},
        {"code object", "/api/v1/redeem", {{"code", json::object()}}, true, server::codes::kBadRequest},
        {"product number", "/api/v1/recharge/create", {{"product_id", 1}}, true, server::codes::kBadRequest},
        {"order list",
         "/api/v1/recharge/submit",
         {{"order_no", json::array()}, {"purchase_token", "t"}},
         true,
         server::codes::kBadRequest},
        {"trace number",
         "/api/v1/recharge/recover",
         {{"purchase_token", "t"}, {"client_trace_id", 3}},
         true,
         server::codes::kBadRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty token makes call() leave out the Authorization header, as the sign-in cases
        // need. The others carry the live session, so they get past the 401 check and reach the
        // parsing of the body.
        const auto reply = harness.call("POST", c.path, c.body, c.authorised ? session : "");
        EXPECT_NE(reply.status, 500);
        EXPECT_EQ(reply.code(), c.code) << reply.message();
    }
    // The refused consent left the ID token usable.
    const auto accepted = harness.call("POST", "/api/v1/auth/google",
                                       {{"id_token", token}, {"nonce", nonce}, {"accepted_terms", true}});
    // The same token and nonce now succeed, so they must not be marked as used until a sign-in
    // really goes through.
    EXPECT_EQ(accepted.code(), 0) << accepted.message();
}

}  // namespace
