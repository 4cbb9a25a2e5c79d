#pragma once
// What the views ask of the online layer, which sits above them: buying a store product, signing
// out, opening the gift-code dialog and floating a short message over every screen. The game's
// online layer (game/online, MireloOnlineActions) installs its implementation in the world's
// services when the game is set up; a world without it runs the views offline, where a purchase is
// refused, a sign-out fails, the gift-code dialog stays shut and a message only goes to the log.
#include <functional>
#include <memory>
#include <string>

namespace Quillory {

class IAPProduct;

class IOnlineActions {
  public:
    virtual ~IOnlineActions() = default;

    static std::unique_ptr<IOnlineActions> createDefault();

    // The buy button of a store row: the catalogue entry of the product, bought through the
    // online purchase flow.
    virtual void Purchase(const IAPProduct& product) = 0;
    // The settings panel's sign-out; done(success, message) answers once.
    virtual void SignOut(std::function<void(bool success, const std::string& message)> done) = 0;
    // The home view's gift-code entry.
    virtual void OpenGiftCode() = 0;
    // A message that floats over every screen for a moment.
    virtual void FloatText(const std::string& text) = 0;
};

}  // namespace Quillory
