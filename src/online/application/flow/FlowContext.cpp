/*
 * Supplies the flows with the game's imports, the clock, text look-up and, above all, the bounded
 * wait on a server answer. That wait is a condition polled by the awaiting routine: it ends on the
 * answer, on the deadline, or on the Retry that it puts on the loading card itself. The card and
 * the condition communicate through the shared start-up state.
 */
#include "online/application/flow/FlowContext.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "online/application/loading/LoadingView.h"
#include "online/server/GameServerLog.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"

namespace online {

const OnlineImports& FlowContext::Imports() const {
    return host_.world().services().get<OnlineImports>();
}

double FlowContext::Now() const {
    return host_.world().time().unscaledTime;
}

double FlowContext::ServerWaitSeconds() const {
    // A timeout of zero or less counts as 30 seconds: a setting of 20 gives a wait of 30 seconds,
    // a setting of 0 gives 40.
    return static_cast<double>(config_.timeoutSeconds > 0 ? config_.timeoutSeconds : 30) +
           ServerWaitMarginSeconds;
}

engine::WaitUntil FlowContext::ServerAnswerWait(std::function<bool()> arrived) const {
    const double asked = Now();
    const double deadline = asked + ServerWaitSeconds();
    // Behind the start-up's card, a late answer offers Retry at once; the call keeps its time-out.
    const bool startingUp = startup_.StartingUp();
    // The condition owns its state, so `overdueShown` lasts from poll to poll and the offer is
    // made once per wait. Asked at 100 with a 20-second timeout, Retry appears from 108 and the
    // wait gives up at 130.
    return engine::WaitUntil::owning(
        [arrived = std::move(arrived), this, asked, deadline, startingUp, overdueShown = false]() mutable {
            // A Retry request is not cleared here, so while it stands, later waits begun during
            // start-up also end at their first check.
            const bool done = arrived() || Now() >= deadline || (startingUp && startup_.retryRequested);
            LoadingView* view = startingUp ? LoadingView::Instance() : nullptr;
            if (view && !done && !overdueShown && Now() - asked >= ServerAnswerOverdueSeconds) {
                overdueShown = true;
                engine::log::info("GoogleSdkBootstrapFlow: a server answer is overdue; Retry is offered.");
                // The state lives as long as the host; the handle tells whether it still does.
                engine::Ref<engine::Component> host(&host_);
                StartupState* startup = &startup_;
                view->ShowOverdue(
                    TextOr(CustomLanguageKey::LoadingOverdueMessage,
                           "The server is taking longer than usual. Still trying; you can retry now."),
                    [host, startup] {
                        if (host.get())
                            startup->retryRequested = true;
                    });
            }
            if (view && done && overdueShown)
                view->HideOverdue();
            return done;
        });
}

std::string FlowContext::TextOr(std::string_view key, std::string_view fallback) {
    const auto& table = ConfigCtrl::TextByKey();
    auto it = table.find(key);
    // An entry with empty text counts as missing, so the fallback covers both cases.
    if (it == table.end() || it->second.empty())
        return std::string(fallback);
    return it->second;
}

void FlowContext::UpdateLoading(float progress, std::string_view key) {
    LoadingView* view = LoadingView::Instance();
    if (!view)
        return;
    view->SetProgress(progress);
    if (!key.empty())
        view->SetStatusText(TextOr(key, ""));
}

std::string FlowContext::LogField(std::string_view text) {
    return text.empty() ? std::string("<empty>") : GameServerLog::TrimForLog(text);
}

}  // namespace online
