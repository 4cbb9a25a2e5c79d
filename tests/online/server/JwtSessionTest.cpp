#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/storage/FileCredentialStore.h"
#include "online/server/AuthRecords.h"
#include "online/support/SessionFixture.h"

namespace online {
namespace {

class JwtSessionTest : public testing::SessionFixture {};

TEST_F(JwtSessionTest, ValidityAndRefreshAreDecidedAgainstNow) {
    struct Case {
        const char* token;
        std::int64_t expiresAt;
        bool valid;
        bool refreshWithin3600;
    } cases[] = {
        {"", Now + 99999, false, true},
        {"t", Now, false, true},
        {"t", Now + 1, true, true},
        {"t", Now + 3600, true, true},
        {"t", Now + 3601, true, false},
        {"t", 0, false, true},
        {"t", std::numeric_limits<std::int64_t>::min(), false, true},
        {"t", std::numeric_limits<std::int64_t>::max(), true, false},
    };
    for (const auto& c : cases) {
        session.Token = c.token;
        session.ExpiresAt = c.expiresAt;
        EXPECT_EQ(session.HasValidToken(), c.valid) << c.expiresAt;
        EXPECT_EQ(session.ShouldRefreshToken(3600), c.refreshWithin3600) << c.expiresAt;
    }
}

TEST_F(JwtSessionTest, UpdateFromAuthTakesTheExpiryOrTheLifetime) {
    session.UpdateFromAuth(nullptr);
    EXPECT_EQ(session.Token, "");
    AuthResponseData auth;
    auth.token = "tok";
    auth.user_id = "u-1";
    auth.display_name = "Ann";
    auth.expires_at = 0;
    auth.expires_in = 7200;
    session.UpdateFromAuth(&auth);
    EXPECT_EQ(session.Token, "tok");
    EXPECT_EQ(session.UserId, "u-1");
    EXPECT_EQ(session.DisplayName, "Ann");
    EXPECT_EQ(session.ExpiresAt, Now + 7200);
    auth.expires_at = Now + 50;
    session.UpdateFromAuth(&auth);
    EXPECT_EQ(session.ExpiresAt, Now + 50);
    EXPECT_FALSE(credentials.get(JwtSession::TokenKey)) << "nothing is saved";
    session.Clear();
    EXPECT_EQ(session.Token + session.UserId + session.DisplayName, "");
    EXPECT_EQ(session.ExpiresAt, 0);
}

TEST_F(JwtSessionTest, SaveKeepsTheTokenOutOfThePreferences) {
    session.Token = "tok-abc";
    session.UserId = "u-1";
    session.DisplayName = "Ann";
    session.ExpiresAt = Now + 10;
    session.Save();
    EXPECT_EQ(credentials.get(JwtSession::TokenKey), "tok-abc");
    EXPECT_FALSE(preferences.has(JwtSession::TokenKey));
    EXPECT_EQ(preferences.getString(JwtSession::UserIdKey), "u-1");
    EXPECT_EQ(preferences.getString(JwtSession::ExpiresAtKey), std::to_string(Now + 10));

    const JwtSession loaded = JwtSession::Load(preferences, credentials);
    EXPECT_EQ(loaded.Token, "tok-abc");
    EXPECT_EQ(loaded.DisplayName, "Ann");
    EXPECT_EQ(loaded.ExpiresAt, Now + 10);

    session.Clear();
    session.Save();
    EXPECT_FALSE(credentials.get(JwtSession::TokenKey));
    EXPECT_EQ(JwtSession::Load(preferences, credentials).Token, "");
}

TEST_F(JwtSessionTest, ExpiryTextThatIsNoIntegerReadsAsZero) {
    const char* texts[] = {"", "abc", "12x", "1.5", "99999999999999999999", " 5"};
    for (const char* text : texts) {
        preferences.set(JwtSession::ExpiresAtKey, text);
        EXPECT_EQ(JwtSession::Load(preferences, credentials).ExpiresAt, 0) << text;
    }
    preferences.set(JwtSession::ExpiresAtKey, "-7");
    EXPECT_EQ(JwtSession::Load(preferences, credentials).ExpiresAt, -7);
}

TEST_F(JwtSessionTest, APlainTokenFromAnEarlierInstallIsMovedOnLoad) {
    preferences.set(JwtSession::TokenKey, "legacy-plain-token");
    preferences.set(JwtSession::ExpiresAtKey, std::to_string(Now + 100));
    const JwtSession loaded = JwtSession::Load(preferences, credentials);
    EXPECT_EQ(loaded.Token, "legacy-plain-token");
    EXPECT_TRUE(loaded.HasValidToken());
    EXPECT_FALSE(preferences.has(JwtSession::TokenKey)) << "no plain copy is left behind";
    EXPECT_EQ(credentials.get(JwtSession::TokenKey), "legacy-plain-token");
    EXPECT_GE(preferences.flushCount(), 1);

    // A protected token wins over a stale plain one, which is removed all the same.
    preferences.set(JwtSession::TokenKey, "stale");
    EXPECT_EQ(JwtSession::Load(preferences, credentials).Token, "legacy-plain-token");
    EXPECT_FALSE(preferences.has(JwtSession::TokenKey));
}

class FailingCredentialStore final : public engine::CredentialStore {
  public:
    std::optional<std::string> get(std::string_view) override { return std::nullopt; }
    bool set(std::string_view, std::string_view) override { return false; }
    bool remove(std::string_view) override { return false; }
};

TEST_F(JwtSessionTest, APlainTokenStaysWhenProtectedStorageFails) {
    FailingCredentialStore failing;
    preferences.set(JwtSession::TokenKey, "legacy-plain-token");
    EXPECT_EQ(JwtSession::Load(preferences, failing).Token, "legacy-plain-token");
    EXPECT_TRUE(preferences.has(JwtSession::TokenKey)) << "the session is not lost";
}

TEST_F(JwtSessionTest, TheDesktopCredentialFileHoldsNoReadableToken) {
    const auto dir = std::filesystem::temp_directory_path() / ("quillory-jwt-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.session-token-bytes.c2lnbmF0dXJl";
    {
        engine::FileCredentialStore store(dir / "credentials.bin", std::make_unique<engine::FileKeySource>(
                                                                       dir / "keys" / "credentials.key"));
        JwtSession s(preferences, store);
        s.Token = token;
        s.ExpiresAt = Now + 60;
        s.Save();
    }
    std::ifstream in(dir / "credentials.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (std::size_t at = 0; at + 6 <= token.size(); ++at)
        EXPECT_EQ(bytes.find(token.substr(at, 6)), std::string::npos) << token.substr(at, 6);
    engine::FileCredentialStore reopened(
        dir / "credentials.bin", std::make_unique<engine::FileKeySource>(dir / "keys" / "credentials.key"));
    EXPECT_EQ(JwtSession::Load(preferences, reopened).Token, token);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace online
