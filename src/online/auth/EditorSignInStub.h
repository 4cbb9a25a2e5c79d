#pragma once
// Sign-in without any Java side: answers at once from the configuration's development values.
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
