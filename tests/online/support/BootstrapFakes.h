#pragma once
// Fakes of the start-up flow's outside world: a scripted sign-in, a transport that answers by path,
// a sign-in screen the test presses, and a reward adapter that records what it was given.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/auth/ILoginProvider.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/RewardGrantData.h"
#include "online/network/INetworkClient.h"
#include "online/server/LegalRecords.h"
#include "online/ui/ConfigCtrl.h"

namespace online::testing {

// Answers each call from its queue at once; an empty queue signs in (or out); a held call keeps its
// callback until the test releases it; a queued nullopt never answers.
class ScriptedLogin final : public ILoginProvider {
  public:
    using SignInAnswer = std::optional<PlatformSignInResult>;

    static PlatformSignInResult SignedIn(std::string idToken = "id-token-0123456789abcdef-signed") {
        PlatformSignInResult r;
        r.Success = true;
        r.IdToken = std::move(idToken);
        r.Nonce = "nonce-5f1c2a";
        r.DisplayName = "Player One";
        return r;
    }
    static PlatformSignInResult NoCredential() {
        PlatformSignInResult r;
        r.NoCredentialAvailable = true;
        r.ErrorMessage = "No credential available.";
        return r;
    }
    static PlatformSignInResult Cancelled() {
        PlatformSignInResult r;
        r.UserCancelled = true;
        r.ErrorMessage = "The user cancelled.";
        return r;
    }

    bool IsAvailable() const override { return true; }
    void Initialize() override { ++initializeCalls; }
    void TrySilentSignIn(engine::Component*, SignInCallback callback) override {
        ++silentCalls;
        Answer(silent, SignedIn(), std::move(callback));
    }
    void SignInInteractively(engine::Component*, SignInCallback callback) override {
        ++interactiveCalls;
        Answer(interactive, SignedIn(), std::move(callback));
    }
    void SignOut(engine::Component*, SignOutCallback callback) override {
        ++signOutCalls;
        if (signOut.empty()) {
            callback(PlatformSignOutResult{true, ""});
            return;
        }
        auto next = signOut.front();
        signOut.pop_front();
        if (next)
            callback(*next);
    }
    // The next sign-in call (silent or interactive) keeps its callback in `held`.
    void HoldNext() { holdNext = true; }
    void Release(const PlatformSignInResult& result) {
        auto callback = std::move(held);
        held = nullptr;
        if (callback)
            callback(result);
    }

    std::deque<SignInAnswer> silent, interactive;
    std::deque<std::optional<PlatformSignOutResult>> signOut;
    int initializeCalls = 0, silentCalls = 0, interactiveCalls = 0, signOutCalls = 0;
    SignInCallback held;

  private:
    void Answer(std::deque<SignInAnswer>& queue, PlatformSignInResult fallback, SignInCallback callback) {
        if (holdNext) {
            holdNext = false;
            held = std::move(callback);
            return;
        }
        SignInAnswer answer = fallback;
        if (!queue.empty()) {
            answer = queue.front();
            queue.pop_front();
        }
        if (answer)
            callback(*answer);
    }
    bool holdNext = false;
};

// Answers on the frame after the send (or `lateSeconds` of its path later): from the queue of a path
// the URL contains, else that path's default, else 503. A queued nullopt never answers.
class RoutedNetworkClient final : public INetworkClient {
  public:
    static NetworkResponse Reply(std::int64_t status, std::string body) {
        NetworkResponse r;
        r.StatusCode = status;
        r.Body = std::move(body);
        r.Success = status >= 200 && status < 300;
        if (!r.Success)
            r.ErrorMessage = "HTTP error " + std::to_string(status);
        return r;
    }
    void Queue(const std::string& path, std::optional<NetworkResponse> response) {
        routes[path].push_back(std::move(response));
    }
    int Count(const std::string& path) const {
        int n = 0;
        for (const NetworkRequest& r : sent)
            if (r.Url.find(path) != std::string::npos)
                ++n;
        return n;
    }
    const NetworkRequest* Last(const std::string& path) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->Url.find(path) != std::string::npos)
                return &*it;
        return nullptr;
    }
    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override {
        sent.push_back(request);
        std::optional<NetworkResponse> answer = Reply(503, "");
        for (const auto& [path, response] : defaults)
            if (request.Url.find(path) != std::string::npos)
                answer = response;
        for (auto& [path, queue] : routes) {
            if (request.Url.find(path) == std::string::npos || queue.empty())
                continue;
            answer = queue.front();
            queue.pop_front();
            break;
        }
        double late = 0.0;
        for (const auto& [path, seconds] : lateSeconds)
            if (request.Url.find(path) != std::string::npos)
                late = seconds;
        return Run(std::move(answer), std::move(callback), late);
    }
    std::map<std::string, std::deque<std::optional<NetworkResponse>>> routes;
    std::map<std::string, double> lateSeconds;
    std::map<std::string, NetworkResponse> defaults;
    std::vector<NetworkRequest> sent;

  private:
    static engine::Routine Run(std::optional<NetworkResponse> answer, NetworkCallback callback, double late) {
        co_await engine::NextFrame{};
        if (late > 0.0)
            co_await engine::WaitForSeconds{static_cast<float>(late)};
        while (!answer)
            co_await engine::NextFrame{};
        if (callback)
            callback(*answer);
    }
};

// A sign-in screen that keeps what it was told. Press() is the player's press of the sign-in
// button: refused while hidden, busy or with the agreement box unticked; ticking stores consent.
class FakeSignInScreen final : public IInteractiveSignInScreen {
  public:
    void SetClientPolicy(bool allowWithoutDocuments, bool requireCheckbox) override {
        allowLoginWhenNoLegalDocument = allowWithoutDocuments;
        requireAgreementCheckbox = requireCheckbox;
    }
    void SetLegalBundle(const LoginLegalBundleResponseData* value) override {
        bundle = value ? std::optional<LoginLegalBundleResponseData>(*value) : std::nullopt;
        ticked = LoginLegalConsentStore::IsAccepted(value);
    }
    void Show(std::function<void()> onSignInRequested, std::string_view legalStatusMessage) override {
        signInRequested = std::move(onSignInRequested);
        visible = true;
        busy = false;
        status = std::string(legalStatusMessage);
        ++shows;
    }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    void SetBusy(bool value) override { busy = value; }
    void SetStatus(std::string_view message) override { status = std::string(message); }
    void SetStatusByKey(std::string_view key) override { status = ConfigCtrl::GetStringByKey(key); }

    void Tick() {
        ticked = true;
        LoginLegalConsentStore::SetAccepted(bundle ? &*bundle : nullptr, true);
    }
    bool Press() {
        if (!visible || busy || (bundle && !ticked) || !signInRequested)
            return false;
        busy = true;
        signInRequested();
        return true;
    }
    // The player who agrees to whatever is shown: whenever the screen waits for a press, ticks the box
    // and presses sign-in.
    bool TickAndPressIfWaiting() {
        if (!visible || busy || !signInRequested)
            return false;
        Tick();
        return Press();
    }

    std::optional<LoginLegalBundleResponseData> bundle;
    std::function<void()> signInRequested;
    std::string status;
    bool visible = false, busy = false, ticked = false;
    bool allowLoginWhenNoLegalDocument = false, requireAgreementCheckbox = false;
    int shows = 0;
};

// What a flow owns: a pass-through to a fake that the test keeps, so flows can come and go.
class LoginPassThrough final : public ILoginProvider {
  public:
    explicit LoginPassThrough(ILoginProvider& target) : target_(target) {}
    bool IsAvailable() const override { return target_.IsAvailable(); }
    void Initialize() override { target_.Initialize(); }
    void TrySilentSignIn(engine::Component* runner, SignInCallback callback) override {
        target_.TrySilentSignIn(runner, std::move(callback));
    }
    void SignInInteractively(engine::Component* runner, SignInCallback callback) override {
        target_.SignInInteractively(runner, std::move(callback));
    }
    void SignOut(engine::Component* runner, SignOutCallback callback) override {
        target_.SignOut(runner, std::move(callback));
    }

  private:
    ILoginProvider& target_;
};

class NetworkPassThrough final : public INetworkClient {
  public:
    explicit NetworkPassThrough(INetworkClient& target) : target_(target) {}
    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override {
        return target_.Send(std::move(request), std::move(callback));
    }

  private:
    INetworkClient& target_;
};

class RecordingRewardAdapter final : public IGameRewardAdapter {
  public:
    bool ApplyReward(const RewardGrantData& rewardData) override {
        granted.push_back(rewardData);
        return true;
    }
    std::vector<RewardGrantData> granted;
};

}  // namespace online::testing
