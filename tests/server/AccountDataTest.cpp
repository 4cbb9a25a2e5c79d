// Game data, gift codes and the legal bundle through the API.
#include <gtest/gtest.h>

#include "Crypto.h"
#include "ServerHarness.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Gives each test its own harness with two accounts already signed in, so that a test can show
// what one account does leaves the other untouched. The helpers return the whole reply without
// judging it, which lets the same call serve for success and for refusal.
class AccountDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        alice = harness.signIn("dev-alice");
        bob = harness.signIn("dev-bob");
    }
    // Takes the value as JSON and not as a string, so a test can also send a value that is not
    // text.
    Reply save(const std::string& session, const std::string& key, const json& value) {
        return harness.call("POST", "/api/v1/gamedata/save", {{"key", key}, {"value", value}}, session);
    }
    // The key is escaped because tests pass keys with spaces, quotes and slashes, which would
    // otherwise change the query itself.
    Reply load(const std::string& session, const std::string& key) {
        return harness.call("GET", "/api/v1/gamedata/load?key=" + server::urlEscape(key), nullptr, session);
    }
    Reply redeem(const std::string& session, const json& code) {
        return harness.call("POST", "/api/v1/redeem", {{"code", code}}, session);
    }
    ServerHarness harness;
    std::string alice;
    std::string bob;
};

TEST_F(AccountDataTest, SavedDataIsReturnedByteForBytePerAccountAndKey) {
    // The spacing, the escaped quotes and the non-ASCII letter would not all survive parsing and
    // writing the document again, so equality below means the text was kept as sent.
    const std::string document = R"({"coins": 1200, "name": "Zoë \"Q\"", "levels": [1, 2, 3]})";
    const auto saved = save(alice, "progress", document);
    ASSERT_EQ(saved.code(), 0) << saved.message();
    EXPECT_EQ(saved.data()["updated_at"], "2027-01-15T08:00:00Z");
    // Moving the clock between save and load shows that updated_at is the time of the save and not
    // of the read.
    harness.clock.advance(60);
    const auto loaded = load(alice, "progress");
    ASSERT_EQ(loaded.code(), 0);
    EXPECT_EQ(loaded.data()["value"], document);
    EXPECT_EQ(loaded.data()["updated_at"], "2027-01-15T08:00:00Z");
    // A key that was never saved is no error: it loads as an empty value with an empty time. Bob
    // using Alice's key name also shows that keys are separate per account.
    const auto empty = load(bob, "progress");
    EXPECT_EQ(empty.data()["value"], "");
    EXPECT_EQ(empty.data()["updated_at"], "");
    ASSERT_EQ(save(alice, "progress", "{}").code(), 0);
    EXPECT_EQ(load(alice, "progress").data()["value"], "{}");
}

TEST_F(AccountDataTest, SaveRefusesOversizeValuesBadKeysAndNonText) {
    // The limit is inclusive: one byte over it is refused, and exactly the limit is accepted a few
    // lines down.
    const auto big = save(alice, "progress", std::string(harness.config.gameDataLimitBytes + 1, 'x'));
    EXPECT_EQ(big.code(), server::codes::kValueTooLarge);
    EXPECT_NE(big.message().find("too large"), std::string::npos);
    EXPECT_EQ(save(alice, "progress", std::string(harness.config.gameDataLimitBytes, 'x')).code(), 0);
    // Covers an empty key, a space, path characters, quoting characters and a length of 65. Save
    // and load must refuse the same set.
    for (const std::string& key :
         std::vector<std::string>{"", "a b", "../etc", "k'; --", std::string(65, 'k')}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(save(alice, key, "{}").code(), server::codes::kBadKey);
        EXPECT_EQ(load(alice, key).code(), server::codes::kBadKey);
    }
    EXPECT_EQ(save(alice, "progress", json{{"not", "text"}}).code(), server::codes::kBadRequest);
}

TEST_F(AccountDataTest, GiftCodesRewardOncePerAccountWithClearMessages) {
    const auto now = harness.clock.now();
    // The third field caps the total redemptions, with 0 for no cap, and the fifth is the expiry
    // time, with 0 for none. ONEUSE therefore allows one redemption, and OLD expired one second
    // ago.
    harness.storage->addGiftCode({"WELCOME", R"({"rewards":{"coins":100,"saw":2}})", 0, 0, 0, false, now});
    harness.storage->addGiftCode({"ONEUSE", R"([{"item_id":1,"count":50}])", 1, 0, 0, false, now});
    harness.storage->addGiftCode({"OLD", R"({"coins":1})", 0, 0, now - 1, false, now});
    harness.storage->addGiftCode({"OFF", R"({"coins":1})", 0, 0, 0, false, now});
    harness.storage->disableGiftCode("OFF");

    // Codes match whatever their case and surrounding spaces: " welcome " finds WELCOME.
    const auto ok = redeem(alice, " welcome ");
    ASSERT_EQ(ok.code(), 0) << ok.message();
    EXPECT_EQ(ok.data()["reward"], nlohmann::ordered_json::parse(R"({"rewards":{"coins":100,"saw":2}})"));
    // This also spends the single use of ONEUSE, which Bob's exhausted case below depends on.
    EXPECT_TRUE(redeem(alice, "ONEUSE").data()["reward"].is_array());
    struct Case {
        std::string session;
        json code;
        int expected;
        const char* message;
    };
    // The first two rows need the redemptions above to have happened. The others do not depend on
    // them.
    const std::vector<Case> cases = {
        {alice, "WELCOME", server::codes::kCodeUsed, "You have already redeemed this gift code."},
        {bob, "ONEUSE", server::codes::kCodeExhausted, "This gift code has been fully redeemed."},
        {bob, "OLD", server::codes::kCodeExpired, "This gift code has expired."},
        {bob, "OFF", server::codes::kCodeDisabled, "This gift code is no longer valid."},
        {bob, "NOPE' OR 1=1 --", server::codes::kCodeUnknown, "This gift code does not exist."},
        {bob, "", server::codes::kCodeUnknown, "This gift code does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.dump());
        const auto reply = redeem(c.session, c.code);
        // A refused code is still HTTP 200; the reason travels in the reply's own code and
        // message.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.code(), c.expected);
        EXPECT_EQ(reply.message(), c.message);
    }
    // Alice's redemption does not use up WELCOME for others, since it has no cap.
    EXPECT_EQ(redeem(bob, "WELCOME").code(), 0);
}

TEST_F(AccountDataTest, RedeemIsRateLimitedPerAccount) {
    // Failed guesses count towards the limit, so trying unknown codes is throttled as well.
    for (int i = 0; i < harness.config.redeemPerMinute; ++i) {
        EXPECT_EQ(redeem(alice, "GUESS" + std::to_string(i)).code(), server::codes::kCodeUnknown);
    }
    EXPECT_EQ(redeem(alice, "GUESS").code(), server::codes::kRateLimited);
    EXPECT_EQ(redeem(bob, "GUESS").code(), server::codes::kCodeUnknown);
    // A minute later Alice's allowance is back, and the answer is about the code again.
    harness.clock.advance(60);
    EXPECT_EQ(redeem(alice, "GUESS").code(), server::codes::kCodeUnknown);
}

TEST_F(AccountDataTest, TheLegalBundleFollowsTheLocaleWithAFallback) {
    struct Case {
        std::string query;
        std::string title;
        std::size_t documents;
    };
    // A region falls back to its language, so de_AT gets the German bundle with its one document.
    // An absent, unsupported or malformed locale gets the English one with two.
    const std::vector<Case> cases = {
        {"", "Terms of Service", 2},
        {"?locale=en-US", "Terms of Service", 2},
        {"?locale=de", "Nutzungsbedingungen", 1},
        {"?locale=de_AT", "Nutzungsbedingungen", 1},
        {"?locale=fr", "Terms of Service", 2},
        {"?locale=%27%3B--", "Terms of Service", 2},
    };
    std::string policySet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto reply = harness.call("GET", "/api/v1/legal/login-bundle" + c.query);
        ASSERT_EQ(reply.code(), 0);
        const auto& data = reply.data();
        EXPECT_TRUE(data["require_checkbox"].get<bool>());
        ASSERT_EQ(data["documents"].size(), c.documents);
        const auto& first = data["documents"][0];
        EXPECT_EQ(first["title"], c.title);
        EXPECT_EQ(first["document_type"], "terms_of_service");
        EXPECT_EQ(first["checksum"].get<std::string>().size(), 64u);
        EXPECT_FALSE(first["blocks"].empty());
        policySet = data["policy_set_id"];
    }
    // The loop overwrites policySet on each pass, so this compares the id from the last case,
    // which took the fallback.
    EXPECT_EQ(policySet, harness.legal.policySetId());
    EXPECT_EQ(policySet.rfind("ps_", 0), 0u);
}

}  // namespace
