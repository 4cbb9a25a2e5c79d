/*
 * Queues the platform's messages and shows them one at a time as toasts. Each frame update()
 * empties the engine's notice store into the local queue, and only when no toast is up does it
 * take the next message that may be told. A message about damaged progress is put into words at
 * that moment, from the record as it then stands.
 */
#include "game/online/PlayerNoticeController.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/ui/UiRect.h"
#include "game/progress/PlayerDataHandler.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/loading/LoadingView.h"
#include "online/ui/OnlineToast.h"

namespace Quillory {

// Host and component are looked up separately, so repeated calls return the same controller, and a
// host that exists without one is given one.
PlayerNoticeController& PlayerNoticeController::Ensure(engine::World& world) {
    engine::Object* host = world.find(HostName);
    if (!host) {
        host = world.createObject(HostName);
        host->setPersistent(true);
    }
    if (auto* controller = host->getComponent<PlayerNoticeController>())
        return *controller;
    return *host->addComponent<PlayerNoticeController>();
}

engine::ui::Label* PlayerNoticeController::MessageText() const {
    engine::Object* panel = shown.get();
    return panel ? panel->getComponentInChildren<engine::ui::Label>() : nullptr;
}

std::string PlayerNoticeController::DamagedProgressText() {
    const PlayerData now = PlayerDataHandler::LoadData();
    const PlayerData fresh = PlayerDataHandler::FirstRunData();
    // One difference from a first-run record is enough to count as restored: another level or coin
    // total, or any star or purchase entry.
    const bool restored = now.CurrentLevel != fresh.CurrentLevel || now.TotalCoins != fresh.TotalCoins ||
                          !now.ListStarData.empty() || !now.ListPurchasedProduct.empty();
    if (!restored)
        return "Your saved progress on this device could not be read, so a new game has started. The "
               "unreadable file was kept.";
    return fmt::format(
        "Your saved progress on this device could not be read. It was restored from your account: "
        "level {}, {} coins.",
        now.CurrentLevel, now.TotalCoins);
}

bool PlayerNoticeController::StartUpRunning() {
    if (online::LoadingView::Instance())
        return true;
    const online::GoogleSdkBootstrapFlow* flow = online::GoogleSdkRuntime::BootstrapFlow();
    // A flow that is absent or has not begun does not hold the message back; only one that is
    // under way does.
    return flow && flow->IsBootstrapStarted() && !flow->IsBootstrapCompleted();
}

void PlayerNoticeController::update(float) {
    for (std::string& message : world().services().get<engine::PlayerNotices>().take())
        waiting.push_back(std::move(message));
    if (shown.get() || waiting.empty())
        return;
    // The first message that may be told now; the one about damaged data waits for the start-up.
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        const bool damaged = *it == engine::PlayerNotices::DamagedProgress;
        // Skipping instead of stopping lets later messages overtake the held one, which keeps its
        // place in the queue.
        if (damaged && StartUpRunning())
            continue;
        // The text is copied out before the erase, which invalidates the iterator and the string
        // it points to. For the same reason the loop is left right after showing one message.
        const std::string text = damaged ? DamagedProgressText() : *it;
        waiting.erase(it);
        engine::log::info("PlayerNotice: {}", text);
        shown = online::OnlineToast::Show(text, ShowTime);
        if (engine::Object* panel = shown.get(); panel && online::LoadingView::Instance())
            engine::ui::rectOf(*panel).setAnchors({0.5f, AboveCardY});
        return;
    }
}

}  // namespace Quillory
