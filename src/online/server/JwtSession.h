#pragma once
// The game-server session: a bearer token with its expiry and the account it belongs to.
//
// The token is a credential and is kept in the credential store under "auth_token"; the other three
// values are kept in the preferences store. A token left in plain form in the preferences store by an
// earlier install is still read, and Load moves it into the credential store at once (deleting the
// plain entry), so it never lingers there.
#include <cstdint>
#include <string>

namespace engine {
class CredentialStore;
class Preferences;
}  // namespace engine

namespace online {

struct AuthResponseData;

class JwtSession {
  public:
    static constexpr const char* TokenKey = "auth_token";
    static constexpr const char* UserIdKey = "auth_user_id";
    static constexpr const char* DisplayNameKey = "auth_display_name";
    static constexpr const char* ExpiresAtKey = "auth_expires_at";

    JwtSession(engine::Preferences& preferences, engine::CredentialStore& credentials)
        : preferences_(&preferences), credentials_(&credentials) {}

    std::string Token;
    std::string UserId;
    std::string DisplayName;
    std::int64_t ExpiresAt = 0;  // Unix seconds (UTC)

    // A token that expires later than now.
    bool HasValidToken() const;
    // No token, or it expires within minRemainingSeconds (inclusive).
    bool ShouldRefreshToken(std::int64_t minRemainingSeconds) const;
    // Takes the server's answer (nothing for null); does not save.
    void UpdateFromAuth(const AuthResponseData* authData);
    // Signed out; does not save.
    void Clear();
    // The token to the credential store, the rest to the preferences store.
    void Save();
    static JwtSession Load(engine::Preferences& preferences, engine::CredentialStore& credentials);

  private:
    engine::Preferences* preferences_;
    engine::CredentialStore* credentials_;
};

}  // namespace online
