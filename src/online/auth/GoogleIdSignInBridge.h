#pragma once
// The engine object that calls the Java sign-in class and receives its JSON answers through the
// engine's message path ("OnGoogleSignInResult", "OnGoogleSignOutResult"), on the main thread.
//
// At most one sign-in and one sign-out wait at a time:
// - a sign-in started while another waits answers the earlier caller at once with a failure, and
//   the earlier attempt's answer, when it still comes, is not given to the newer caller;
// - a wait has a bound: with no answer after SignInTimeoutSeconds (sign-out: SignOutTimeoutSeconds)
//   of game time the caller gets a failure the start-up treats as recoverable (UserCancelled), and
//   the late answer is dropped.
// Answers are matched to attempts by order, and for a successful answer also by the nonce in its
// ID token, so a stale success is never taken for the current attempt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Singleton.h"
#include "engine/java/JavaMessages.h"
#include "online/auth/GoogleSignInBridgeResult.h"
#include "online/auth/PlatformSignOutResult.h"

namespace online {

class GoogleIdSignInBridge final
    : public engine::Singleton<GoogleIdSignInBridge, engine::SingletonPolicy::KeepFirst>,
      public engine::java::JavaMessageReceiver {
  public:
    static constexpr const char* BridgeObjectName = "GoogleIdSignInBridge";
    static constexpr const char* DefaultNativeClassName =
        "com.tessivane.gp.googleauth.GoogleCredentialBridge";
    static constexpr double SignInTimeoutSeconds = 180.0;
    static constexpr double SignOutTimeoutSeconds = 30.0;
    static constexpr const char* SupersededText = "Google sign-in was replaced by a newer attempt.";
    static constexpr const char* SignInTimedOutText = "Google sign-in timed out.";
    static constexpr const char* SignOutSupersededText = "Google sign-out was replaced by a newer attempt.";
    static constexpr const char* SignOutTimedOutText = "Google sign-out timed out.";

    // The answer of one sign-in; nothing stands for "no result".
    using SignInAnswer = std::function<void(const std::optional<GoogleSignInBridgeResult>&)>;
    using SignOutAnswer = std::function<void(const PlatformSignOutResult&)>;

    // The bridge on its persistent object "GoogleIdSignInBridge" in the current world.
    static GoogleIdSignInBridge* EnsureInstance();
    static GoogleIdSignInBridge* instance() { return Instance(); }

    void Configure(std::string_view nativeClassName);
    const std::string& nativeClassName() const { return nativeClassName_; }

    // 24 random bytes from a secure source, URL-safe Base64 without padding: 32 characters.
    static std::string GenerateNonce();
    // Empty: "<empty>"; longer than keepPrefixLength: that many characters and "..."; else as is.
    static std::string MaskValue(std::string_view value, std::size_t keepPrefixLength);

    void BeginSignIn(const std::string& webClientId, const std::string& nonce, bool silent,
                     SignInAnswer callback);
    void ClearCredentialState(SignOutAnswer callback);

    // The Java class's two entry points.
    void OnGoogleSignInResult(const std::string& json);
    void OnGoogleSignOutResult(const std::string& json);
    bool onJavaMessage(const std::string& method, const std::string& text) override;

    bool signInPending() const { return static_cast<bool>(pendingSignInCallback_); }
    bool signOutPending() const { return static_cast<bool>(pendingSignOutCallback_); }

  private:
    void CompleteSignIn(const std::optional<GoogleSignInBridgeResult>& result);
    void CompleteSignOut(const PlatformSignOutResult& result);
    engine::Routine CRSignInTimeout(int attempt);
    engine::Routine CRSignOutTimeout(int attempt);

    std::string nativeClassName_ = DefaultNativeClassName;
    SignInAnswer pendingSignInCallback_;
    SignOutAnswer pendingSignOutCallback_;
    std::string pendingNonce_;
    int signInAttempt_ = 0;
    int signOutAttempt_ = 0;
    int staleSignInAnswers_ = 0;  // answers still to come for attempts that were given up
    int staleSignOutAnswers_ = 0;
    engine::RoutineHandle signInTimer_;
    engine::RoutineHandle signOutTimer_;
};

}  // namespace online
