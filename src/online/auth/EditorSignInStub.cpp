/*
 * Answers each sign-in or sign-out request before the call returns, so a caller must be ready for
 * its callback to run inside its own call. Silent and interactive sign-in give the same result,
 * read from the configuration at that moment.
 */
#include "online/auth/EditorSignInStub.h"

#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

PlatformSignInResult EditorSignInStub::StubResult() const {
    PlatformSignInResult r;
    // A missing configuration and an empty token both count as having no credential, not as a
    // cancelled sign-in.
    if (!config_ || config_->editorFakeIdToken.empty()) {
        r.NoCredentialAvailable = true;
        r.ErrorMessage = "Editor fake id token is not configured.";
        return r;
    }
    r.Success = true;
    r.IdToken = config_->editorFakeIdToken;
    r.Nonce = "editor-nonce";
    r.DisplayName = config_->editorFakeDisplayName;
    return r;
}

void EditorSignInStub::TrySilentSignIn(engine::Component* runner, SignInCallback callback) {
    (void)runner;
    if (callback)
        callback(StubResult());
}

void EditorSignInStub::SignInInteractively(engine::Component* runner, SignInCallback callback) {
    (void)runner;
    if (callback)
        callback(StubResult());
}

void EditorSignInStub::SignOut(engine::Component* runner, SignOutCallback callback) {
    (void)runner;
    if (callback)
        callback({true, ""});
}

}  // namespace online
