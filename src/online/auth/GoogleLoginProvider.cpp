/*
 * Connects the general login interface to the Java bridge. Both sign-in forms go through
 * StartSignIn, which checks the client id, makes a new nonce, hands the request to the bridge and
 * copies its answer into a PlatformSignInResult. Failures found before the bridge is called reach
 * the callback before the method returns.
 */
#include "online/auth/GoogleLoginProvider.h"

#include "online/auth/GoogleIdSignInBridge.h"
#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

bool GoogleLoginProvider::IsAvailable() const {
    return config_ && config_->HasGoogleClientConfig();
}

void GoogleLoginProvider::Initialize() {
    // EnsureInstance gives null without a current world. StartSignIn and SignOut therefore call
    // Initialize each time and test bridge_ afterwards, so an earlier call by the owner is not
    // required.
    bridge_ = GoogleIdSignInBridge::EnsureInstance();
    if (bridge_)
        bridge_->Configure(config_ ? std::string_view(config_->googleCredentialBridgeClassName)
                                   : std::string_view());
}

void GoogleLoginProvider::TrySilentSignIn(engine::Component* runner, SignInCallback callback) {
    (void)runner;
    StartSignIn(true, std::move(callback));
}

void GoogleLoginProvider::SignInInteractively(engine::Component* runner, SignInCallback callback) {
    (void)runner;
    StartSignIn(false, std::move(callback));
}

void GoogleLoginProvider::SignOut(engine::Component* runner, SignOutCallback callback) {
    (void)runner;
    Initialize();
    if (!bridge_) {
        if (callback)
            callback({false, "Google sign-in bridge is unavailable."});
        return;
    }
    bridge_->ClearCredentialState(std::move(callback));
}

void GoogleLoginProvider::StartSignIn(bool silent, SignInCallback callback) {
    // Tested first, so a missing client id creates no bridge object and does not replace a sign-in
    // that is already waiting.
    if (!config_ || config_->googleWebClientId.empty()) {
        if (callback) {
            PlatformSignInResult r;
            r.ErrorMessage = "Google Web Client ID is not configured.";
            callback(r);
        }
        return;
    }
    Initialize();
    const std::string nonce = GoogleIdSignInBridge::GenerateNonce();
    if (!bridge_) {
        if (callback) {
            PlatformSignInResult r;
            r.ErrorMessage = "Google sign-in bridge is unavailable.";
            r.Nonce = nonce;
            callback(r);
        }
        return;
    }
    bridge_->BeginSignIn(
        config_->googleWebClientId, nonce, silent,
        [callback = std::move(callback), nonce](const std::optional<GoogleSignInBridgeResult>& b) {
            if (!callback)
                return;
            PlatformSignInResult r;
            // The nonce given to Java is returned with every outcome, so the caller can pair it
            // with the ID token.
            r.Nonce = nonce;
            // An empty optional is reported as a plain failure, with none of the cancelled or
            // no-credential flags set here.
            if (!b) {
                r.ErrorMessage = "Google sign-in returned no result.";
            } else {
                r.Success = b->success;
                r.UserCancelled = b->userCancelled;
                r.NoCredentialAvailable = b->noCredentialAvailable;
                r.ErrorMessage = b->errorMessage;
                r.IdToken = b->idToken;
                r.DisplayName = b->displayName;
            }
            callback(r);
        });
}

}  // namespace online
