#pragma once
// Sign-in as the online start-up uses it. Every callback is invoked at most once, on the main
// thread. `runner` is the caller's routine host; the providers here do not need it.
#include <functional>

#include "online/auth/PlatformSignInResult.h"
#include "online/auth/PlatformSignOutResult.h"

namespace engine {
class Component;
}

namespace online {

class ILoginProvider {
  public:
    using SignInCallback = std::function<void(const PlatformSignInResult&)>;
    using SignOutCallback = std::function<void(const PlatformSignOutResult&)>;

    virtual ~ILoginProvider() = default;
    virtual bool IsAvailable() const = 0;
    virtual void Initialize() = 0;
    virtual void TrySilentSignIn(engine::Component* runner, SignInCallback callback) = 0;
    virtual void SignInInteractively(engine::Component* runner, SignInCallback callback) = 0;
    virtual void SignOut(engine::Component* runner, SignOutCallback callback) = 0;
};

}  // namespace online
