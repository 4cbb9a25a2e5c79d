#pragma once
// The sign-in screen as the start-up drives it: the player reads the legal documents, ticks the
// agreement box and presses sign-in; the start-up runs the attempt and reports back through the
// status line and the busy state.
//
// Every call happens on the main thread. The sign-in request action is invoked once per press of
// the sign-in button that the screen lets through (the agreement satisfied, not busy); the screen
// marks itself busy before invoking it.
#include <functional>
#include <string_view>

namespace online {

struct LoginLegalBundleResponseData;

class IInteractiveSignInScreen {
  public:
    virtual ~IInteractiveSignInScreen() = default;

    // Whether sign-in may go on without legal documents, and whether the agreement box must be
    // ticked even when the bundle does not ask for it.
    virtual void SetClientPolicy(bool allowLoginWhenNoLegalDocument, bool requireAgreementCheckbox) = 0;
    // The documents to agree to (none: no documents could be loaded). The box shows whether the
    // player has accepted this bundle before.
    virtual void SetLegalBundle(const LoginLegalBundleResponseData* bundle) = 0;
    virtual void Show(std::function<void()> onSignInRequested, std::string_view legalStatusMessage) = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetBusy(bool busy) = 0;
    // The status line shows `message`, or the text of `key`.
    virtual void SetStatus(std::string_view message) = 0;
    virtual void SetStatusByKey(std::string_view key) = 0;
};

}  // namespace online
