#pragma once
// What every flow of the online layer shares with the start-up sequencer that owns it: the host its
// routines run on (and that owns the server calls), the settings, the unscaled clock, the state of
// the start-up behind the loading card, and the bounded waits on answers from outside.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "online/application/bootstrap/OnlineImports.h"
#include "online/application/flow/Answer.h"
#include "online/network/GoogleSdkLocalConfig.h"

namespace online {

// The start-up's state as the flows see it. Kept by the sequencer.
struct StartupState {
    bool started = false;
    bool completed = false;
    // The player pressed the late answer's Retry: the running start-up gives up its waits and starts
    // over.
    bool retryRequested = false;
    // The last sign-in failed in a way another attempt on the sign-in screen cannot mend.
    bool interactiveAuthFatal = false;
    // Why the start-up cannot go on; shown on the blocking loading error.
    std::string fatalMessage;

    bool StartingUp() const { return started && !completed; }
};

class FlowContext {
  public:
    // A server call is also bounded by the transport's own timeout; its wait adds this margin.
    static constexpr double ServerWaitMarginSeconds = 10.0;
    // A server answer during start-up not come after this long is overdue: the loading card offers
    // Retry while the call goes on with its own, longer time-out.
    static constexpr double ServerAnswerOverdueSeconds = 8.0;
    static constexpr const char* NoAnswerText = "No answer arrived in time.";

    FlowContext(engine::Component& host, const GoogleSdkLocalConfig& config, StartupState& startup)
        : host_(host), config_(config), startup_(startup) {}

    engine::Component& Host() const { return host_; }
    const GoogleSdkLocalConfig& Config() const { return config_; }
    StartupState& Startup() const { return startup_; }
    // The table the game handed over (an empty one when it handed none).
    const OnlineImports& Imports() const;
    // Unscaled game time now.
    double Now() const;

    // The bound of a wait on one server call.
    double ServerWaitSeconds() const;
    // The wait for one server call's answer: over once `arrived` says so, or after ServerWaitSeconds
    // of game time; behind the start-up's card a late answer offers Retry, which ends the wait too.
    // Name it before awaiting it (`auto wait = ServerAnswerWait(...); co_await wait;`).
    engine::WaitUntil ServerAnswerWait(std::function<bool()> arrived) const;
    template <class T>
    engine::WaitUntil ServerAnswerWait(AnswerPtr<T> answer) const {
        return ServerAnswerWait([answer] { return answer->Arrived(); });
    }
    // The wait for an answer from anything else: over once it arrived or after `seconds`.
    template <class T>
    engine::WaitUntil AnswerWait(AnswerPtr<T> answer, double seconds) const {
        const double deadline = Now() + seconds;
        return engine::WaitUntil::owning(
            [answer, this, deadline] { return answer->Arrived() || Now() >= deadline; });
    }

    // The text of `key`, or `fallback` when the table has no text for it.
    static std::string TextOr(std::string_view key, std::string_view fallback);
    // The loading card's progress and (unless `key` is empty) its status text.
    static void UpdateLoading(float progress, std::string_view key);
    // Log fields: empty text as "<empty>", everything trimmed to the log's field length.
    static std::string LogField(std::string_view text);

  private:
    engine::Component& host_;
    const GoogleSdkLocalConfig& config_;
    StartupState& startup_;
};

}  // namespace online
