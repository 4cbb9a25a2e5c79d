#pragma once
// Sign-in without any Java side: answers at once from the configuration's development values
// (editorFakeIdToken, editorFakeDisplayName). No start-up creates it; the start-up always builds the
// platform sign-in. The desktop game always has its Java side (the stand-in jar in the JVM it links),
// the browser build starts offline, and a game server takes only a fresh ID token signed by its
// identity provider, which a fixed token from the settings does not stay.
#include "online/auth/ILoginProvider.h"

namespace online {

class GoogleSdkLocalConfig;

class EditorSignInStub final : public ILoginProvider {
  public:
    explicit EditorSignInStub(const GoogleSdkLocalConfig* config) : config_(config) {}

    bool IsAvailable() const override { return true; }
    void Initialize() override {}
    void TrySilentSignIn(engine::Component* runner, SignInCallback callback) override;
    void SignInInteractively(engine::Component* runner, SignInCallback callback) override;
    void SignOut(engine::Component* runner, SignOutCallback callback) override;

  private:
    PlatformSignInResult StubResult() const;

    const GoogleSdkLocalConfig* config_;
};

}  // namespace online
