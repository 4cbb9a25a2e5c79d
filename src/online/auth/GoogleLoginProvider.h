#pragma once
// Sign-in on devices: checks the configuration, makes a fresh nonce for every attempt and turns
// the bridge's answers into platform results.
#include "online/auth/ILoginProvider.h"

namespace online {

class GoogleIdSignInBridge;
class GoogleSdkLocalConfig;

class GoogleLoginProvider final : public ILoginProvider {
  public:
    // `config` is shared with the rest of the online layer and outlives the provider; may be null.
    explicit GoogleLoginProvider(const GoogleSdkLocalConfig* config) : config_(config) {}

    bool IsAvailable() const override;
    void Initialize() override;
    void TrySilentSignIn(engine::Component* runner, SignInCallback callback) override;
    void SignInInteractively(engine::Component* runner, SignInCallback callback) override;
    void SignOut(engine::Component* runner, SignOutCallback callback) override;

  private:
    void StartSignIn(bool silent, SignInCallback callback);

    const GoogleSdkLocalConfig* config_;
    GoogleIdSignInBridge* bridge_ = nullptr;
};

}  // namespace online
