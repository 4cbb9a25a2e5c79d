// Sign-in with an ID token: every check of the token, consent against the current policy set,
// one use per token, accounts keyed by subject.
#include <gtest/gtest.h>

#include <fstream>

#include "Crypto.h"
#include "Jwt.h"
#include "ServerHarness.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Nobody is signed in beforehand. Each test has its own server, so the first sign-in of an account
// in a test creates it.
class AuthTest : public ::testing::Test {
  protected:
    // The nonce is sent beside the token, which carries its own copy, so a test can make the two
    // disagree. Consent and the name default to an ordinary first sign-in.
    Reply auth(const std::string& idToken, const std::string& nonce, bool accepted = true,
               const std::string& name = "Alice") {
        return harness.call(
            "POST", "/api/v1/auth/google",
            {{"id_token", idToken}, {"nonce", nonce}, {"display_name", name}, {"accepted_terms", accepted}});
    }
    ServerHarness harness;
};

TEST_F(AuthTest, ANewAccountGetsASessionWithBothExpiryForms) {
    const auto reply = auth(harness.idToken("dev-alice", "n-1"), "n-1");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.code(), 0) << reply.message();
    const auto& data = reply.data();
    // Compares the keys as an ordered list, so a missing, extra or moved field fails the test.
    EXPECT_EQ(std::vector<std::string>(
                  {"token", "user_id", "display_name", "expires_at", "expires_in", "is_new_user"}),
              [&] {
                  std::vector<std::string> keys;
                  for (auto it = data.begin(); it != data.end(); ++it)
                      keys.push_back(it.key());
                  return keys;
              }());
    EXPECT_EQ(data["display_name"], "Alice");
    // The expiry is given both as a point in time and as a number of seconds. The clock moves only
    // when a test advances it, so the two can be compared exactly.
    EXPECT_EQ(data["expires_at"], harness.clock.now() + harness.config.sessionTtlSeconds);
    EXPECT_EQ(data["expires_in"], harness.config.sessionTtlSeconds);
    EXPECT_TRUE(data["is_new_user"].get<bool>());

    // A later sign-in needs no new consent. It keeps the user id, takes over the new display name
    // and opens a session with a token of its own.
    const auto again = auth(harness.idToken("dev-alice", "n-2"), "n-2", false, "Alice Renamed");
    ASSERT_EQ(again.code(), 0) << again.message();
    EXPECT_FALSE(again.data()["is_new_user"].get<bool>());
    EXPECT_EQ(again.data()["user_id"], data["user_id"]);
    EXPECT_EQ(again.data()["display_name"], "Alice Renamed");
    EXPECT_NE(again.data()["token"], data["token"]);
    const auto bob = auth(harness.idToken("dev-bob", "n-3"), "n-3");
    EXPECT_NE(bob.data()["user_id"], data["user_id"]);
}

TEST_F(AuthTest, LongDisplayNamesAreCutTo64BytesBetweenCharacters) {
    // A cut inside a character would leave text that is not UTF-8, which no answer can carry.
    struct Case {
        std::string name, kept;
    };
    // These are written as bytes because the limit counts bytes, not characters.
    const std::string e = "\xC3\xA9";             // two bytes
    const std::string euro = "\xE2\x82\xAC";      // three bytes
    const std::string face = "\xF0\x9F\x98\x80";  // four bytes
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // After 63 letters a two-byte character would end at byte 65, so it is dropped whole; after 62
    // one fits exactly. For the longer characters 21 * 3 = 63 is the most that fits, as 22 would
    // need 66, while 16 * 4 fills all 64.
    const Case cases[] = {
        {std::string(70, 'a'), std::string(64, 'a')},
        {std::string(63, 'a') + times(e, 3), std::string(63, 'a')},
        {std::string(62, 'a') + times(e, 3), std::string(62, 'a') + e},
        {times(euro, 30), times(euro, 21)},
        {times(face, 20), times(face, 16)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A token works only once, so each case needs a fresh one. The account stays the same, and
        // each sign-in replaces its name.
        const std::string nonce = "nonce-long-name-" + std::to_string(++n);
        const auto reply = auth(harness.idToken("dev-alice", nonce), nonce, true, c.name);
        ASSERT_EQ(reply.status, 200) << n;
        ASSERT_EQ(reply.code(), 0) << reply.message();
        EXPECT_EQ(reply.data()["display_name"], c.kept) << n;
    }
}

TEST_F(AuthTest, RefusesForgedExpiredAndMisdirectedTokens) {
    const auto good = harness.idToken("dev-alice", "nonce-a");
    // The parts of a valid token are the raw material for the altered ones below.
    const auto parts = server::parseJwt(good);
    ASSERT_TRUE(parts.has_value());
    // Encodes any header and claims and attaches the given signature without computing one, so the
    // result has the shape of a token but was never signed as it stands.
    auto forge = [&](json header, json claims, const std::string& signature) {
        return server::base64UrlEncode(header.dump()) + "." + server::base64UrlEncode(claims.dump()) + "." +
               signature;
    };
    // This is the encoded text after the last dot, ready to be attached to other contents.
    const std::string realSignature = good.substr(good.rfind('.') + 1);
    // Only the subject differs from the signed claims, so the real signature no longer fits them.
    json richer = parts->claims;
    richer["sub"] = "someone-else";
    // A sound key that the identity provider does not publish. A token signed with it is well
    // formed, but its signature must not be accepted.
    const auto otherKey = server::generateRsaKey(2048);
    json otherIssuer = parts->claims;
    otherIssuer["iss"] = "http://127.0.0.1:1/idp";

    struct Case {
        const char* name;
        std::string token;
        std::string nonce;
    };
    // The nonce belongs to the check as much as the token does. An intact token fails with another
    // nonce, and an empty nonce is refused even though both sides agree on it.
    const std::vector<Case> cases = {
        {"garbage", "not.a.token", "nonce-a"},
        {"alg none", forge({{"alg", "none"}, {"kid", parts->header["kid"]}}, parts->claims, ""), "nonce-a"},
        {"alg HS256", forge({{"alg", "HS256"}, {"kid", parts->header["kid"]}}, parts->claims, realSignature),
         "nonce-a"},
        {"claims changed after signing", forge(parts->header, richer, realSignature), "nonce-a"},
        {"signed by another key", server::makeJwtRs256(parts->header, parts->claims, otherKey), "nonce-a"},
        {"unknown key id", server::makeJwtRs256({{"alg", "RS256"}, {"kid", "nope"}}, parts->claims, otherKey),
         "nonce-a"},
        {"issuer not trusted", server::makeJwtRs256(parts->header, otherIssuer, otherKey), "nonce-a"},
        {"expired", harness.idToken("dev-alice", "nonce-a", {{"expired", true}}), "nonce-a"},
        {"wrong audience", harness.idToken("dev-alice", "nonce-a", {{"wrong_audience", true}}), "nonce-a"},
        {"nonce mismatch", good, "nonce-b"},
        {"empty nonce", harness.idToken("dev-alice", ""), ""},
        {"empty token", "", "nonce-a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = auth(c.token, c.nonce);
        EXPECT_EQ(reply.status, 200);
        // Each cause gives the same code and no data, so the caller cannot tell from the code
        // which check failed.
        EXPECT_EQ(reply.code(), server::codes::kIdTokenRejected) << reply.message();
        EXPECT_TRUE(reply.body["data"].is_null());
    }
    // The untouched token still signs in, so its refusal with the wrong nonce did not spend it.
    // This also shows that the forged tokens were built from a valid one.
    EXPECT_EQ(auth(good, "nonce-a").code(), 0);
}

TEST_F(AuthTest, ExpiryAllowsASmallSkewOnly) {
    const auto token = harness.idToken("dev-alice", "n");
    // A token lasts 3600 seconds, and the skew is added on top. At exactly that age it is still
    // accepted.
    harness.clock.advance(3600 + harness.config.idSkewSeconds);
    EXPECT_EQ(auth(token, "n").code(), 0);
    // This token is issued after the first advance, so its age starts at zero here. One second
    // past the allowance is too late.
    const auto late = harness.idToken("dev-bob", "m");
    harness.clock.advance(3600 + harness.config.idSkewSeconds + 1);
    EXPECT_EQ(auth(late, "m").code(), server::codes::kIdTokenRejected);
}

TEST_F(AuthTest, ATokenSignsInOnce) {
    const auto token = harness.idToken("dev-alice", "n");
    EXPECT_EQ(auth(token, "n").code(), 0);
    // The repeat is identical and would pass the other checks. It gets a code of its own, distinct
    // from that of an invalid token.
    const auto replay = auth(token, "n");
    EXPECT_EQ(replay.code(), server::codes::kIdTokenUsed);
    EXPECT_TRUE(replay.body["data"].is_null());
}

TEST_F(AuthTest, ConsentIsRequiredOnceForEachPolicySet) {
    const auto refused = auth(harness.idToken("dev-alice", "n1"), "n1", false);
    EXPECT_EQ(refused.code(), server::codes::kTermsNotAccepted);
    EXPECT_EQ(refused.message(), "terms_not_accepted");
    // The refusal created nothing and did not spend the token.
    EXPECT_FALSE(
        harness.storage->findAccountBySubject("sub-" + server::sha256Hex("dev-alice").substr(0, 20)));
    // The same token is refused without consent and then accepted with it, so a client can ask for
    // consent and retry without a new token.
    const auto token = harness.idToken("dev-alice", "n2");
    EXPECT_EQ(auth(token, "n2", false).code(), server::codes::kTermsNotAccepted);
    EXPECT_EQ(auth(token, "n2", true).code(), 0);
    // Consent is remembered with the account, so a later sign-in may leave it out.
    EXPECT_EQ(auth(harness.idToken("dev-alice", "n3"), "n3", false).code(), 0);

    // A changed document is a new policy set: consent is asked again.
    writeLegalFolder(harness.config.legalFolder);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete on disk before the folder is loaded again.
    std::ofstream(std::filesystem::path(harness.config.legalFolder) / "en" / "privacy_policy.json")
        << json{{"document_type", "privacy_policy"}, {"title", "Privacy Policy"}, {"version", "1.1"}}.dump();
    const std::string before = harness.legal.policySetId();
    std::string error;
    // Reloads the documents in the running server; the id of the policy set has to follow their
    // content.
    ASSERT_TRUE(harness.legal.load(harness.config.legalFolder, "en", error));
    EXPECT_NE(harness.legal.policySetId(), before);
    // Alice's earlier consent was for the old set and does not carry over, although her account
    // exists.
    EXPECT_EQ(auth(harness.idToken("dev-alice", "n4"), "n4", false).message(), "terms_not_accepted");
    EXPECT_EQ(auth(harness.idToken("dev-alice", "n5"), "n5", true).code(), 0);
}

TEST_F(AuthTest, WrongTypesInTheBodyAreABusinessError) {
    // A number where a string belongs must be answered as a bad request in the body, not as a
    // server failure.
    const auto reply = harness.call("POST", "/api/v1/auth/google", {{"id_token", 5}, {"nonce", "n"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.code(), server::codes::kBadRequest);
}

}  // namespace
