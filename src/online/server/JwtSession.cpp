/*
 * Keeps the signed-in session across runs and tells whether its token still lasts. The expiry is
 * an absolute Unix time, compared with the clock in Utility. UpdateFromAuth and Clear change only
 * the object in memory, so a Save must follow for the change to survive a restart. Load reads both
 * stores, and also writes to them when it finds a token in plain form.
 */
#include "online/server/JwtSession.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/storage/CredentialStore.h"
#include "engine/storage/Preferences.h"
#include "online/server/AuthRecords.h"
#include "online/support/Utility.h"

namespace online {
namespace {

// Only text that is a number from end to end counts: "17x", empty text and a value out of range
// all give 0, an expiry long past.
std::int64_t ParseInt64(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return 0;
    return value;
}

}  // namespace

bool JwtSession::HasValidToken() const {
    return !Token.empty() && ExpiresAt > Utility::GetCurTimeStamp();
}

bool JwtSession::ShouldRefreshToken(std::int64_t minRemainingSeconds) const {
    if (Token.empty())
        return true;
    const std::int64_t now = Utility::GetCurTimeStamp();
    std::int64_t remaining = 0;
    // An expiry read from outside may be anything; one too far in the past to subtract is expired.
    if (__builtin_sub_overflow(ExpiresAt, now, &remaining))
        return ExpiresAt < now;
    // With an expiry of 1000 and a clock at 940, a minimum of 60 asks for a refresh and 59 does
    // not.
    return remaining <= minRemainingSeconds;
}

void JwtSession::UpdateFromAuth(const AuthResponseData* authData) {
    if (!authData)
        return;
    Token = authData->token;
    UserId = authData->user_id;
    DisplayName = authData->display_name;
    // An absolute expiry wins. Otherwise the lifetime counts from now: at 1000 with expires_in
    // 3600, the token expires at 4600.
    ExpiresAt =
        authData->expires_at > 0 ? authData->expires_at : Utility::GetCurTimeStamp() + authData->expires_in;
}

void JwtSession::Clear() {
    Token.clear();
    UserId.clear();
    DisplayName.clear();
    ExpiresAt = 0;
}

void JwtSession::Save() {
    // An empty token deletes the stored one, so that a Save after Clear leaves nothing for the
    // next Load.
    const bool stored = Token.empty() ? credentials_->remove(TokenKey) : credentials_->set(TokenKey, Token);
    if (!stored)
        engine::log::error("JwtSession: session token not stored.");
    preferences_->remove(TokenKey);
    preferences_->set(UserIdKey, UserId);
    preferences_->set(DisplayNameKey, DisplayName);
    preferences_->set(ExpiresAtKey, std::to_string(ExpiresAt));
    preferences_->flush();
}

JwtSession JwtSession::Load(engine::Preferences& preferences, engine::CredentialStore& credentials) {
    JwtSession session(preferences, credentials);
    session.UserId = preferences.getString(UserIdKey);
    session.DisplayName = preferences.getString(DisplayNameKey);
    session.ExpiresAt = ParseInt64(preferences.getString(ExpiresAtKey, "0"));
    // Read before the branch because a plain entry is deleted below even when the protected token
    // is used.
    auto plain = preferences.get(TokenKey);
    if (auto protectedToken = credentials.get(TokenKey)) {
        session.Token = *protectedToken;
    } else if (plain) {
        session.Token = *plain;
        // Moved now rather than at the next save: a credential must not stay in plain form. The
        // plain copy goes only once the protected one is stored, so a failure keeps the session.
        if (!session.Token.empty() && !credentials.set(TokenKey, session.Token)) {
            engine::log::warning("JwtSession: session token not moved to protected storage.");
            return session;
        }
        engine::log::info("JwtSession: session token moved to protected storage.");
    }
    if (plain) {
        preferences.remove(TokenKey);
        preferences.flush();
    }
    return session;
}

}  // namespace online
