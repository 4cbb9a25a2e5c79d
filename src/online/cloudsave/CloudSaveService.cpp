/*
 * Moves progress between the adapter and the game server in routines that wait for each answer.
 * The first sync takes a local snapshot, loads the stored copy and applies the merge of the two.
 * Later requests set isDirty_ and reach SaveRoutine directly or through the delay timer; the two
 * routine handles tell whether a timer or an upload is already running. Answers come back through
 * shared holders that the waiting routine polls, and a 401 sends both paths through SignInAgain.
 */
#include "online/cloudsave/CloudSaveService.h"

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "online/server/GameServerApi.h"

namespace online {
namespace {

bool CanRun(const engine::Component* runner) {
    return runner && !runner->destroyed() && runner->object().activeInHierarchy();
}

engine::Preferences* Preferences() {
    engine::World* world = engine::World::current();
    return world ? world->services().find<engine::Preferences>() : nullptr;
}

}  // namespace

CloudSaveService::CloudSaveService(GameServerApi& gameServerApi, std::shared_ptr<ICloudSaveAdapter> adapter,
                                   const GoogleSdkLocalConfig& config)
    : gameServerApi_(gameServerApi), adapter_(std::move(adapter)), config_(config) {}

CloudSaveService::~CloudSaveService() {
    delayedSaveRoutine_.stop();
    saveRoutine_.stop();
}

void CloudSaveService::TryInitialSync(engine::Component* runner, std::function<void()> onCompleted) {
    if (!adapter_ || !CanRun(runner)) {
        if (onCompleted)
            onCompleted();
        return;
    }
    runner->startRoutine(InitialSyncRoutine(runner, std::move(onCompleted)));
}

// Needs an adapter; the entry points check for one before any routine starts. Without a
// preferences service the snapshot keeps whatever ledger the adapter gave it.
GameCloudSaveData CloudSaveService::BuildSnapshot(std::size_t ledgerLimit) {
    GameCloudSaveData snapshot = adapter_->BuildSnapshot();
    if (engine::Preferences* prefs = Preferences())
        snapshot.granted_purchases = GrantedPurchaseLedger::Load(*prefs).Newest(ledgerLimit);
    return snapshot;
}

void CloudSaveService::ApplyMerged(const std::optional<GameCloudSaveData>& merged,
                                   const GameCloudSaveData& local,
                                   const std::optional<GameCloudSaveData>& remote) {
    engine::Preferences* prefs = Preferences();
    if (!prefs) {
        adapter_->ApplySnapshot(merged);
        return;
    }
    // The progress and the ledger of what it was granted reach the disk together.
    engine::Preferences::FlushHold hold(*prefs);
    adapter_->ApplySnapshot(merged);
    // With no remote entries the stored ledger would gain nothing, so it is not rewritten.
    // Otherwise it is loaded afresh instead of reusing the local snapshot, which dates from before
    // the download: a grant recorded during the wait stays in the union.
    if (remote && !remote->granted_purchases.Empty()) {
        GrantedPurchaseLedger ledger = GrantedPurchaseLedger::Load(*prefs);
        ledger.UnionWith(local.granted_purchases);
        ledger.UnionWith(remote->granted_purchases);
        GrantedPurchaseLedger::Save(*prefs, ledger);
    }
    if (!hold.release())
        engine::log::error("CloudSaveService: the merged progress could not be written to disk yet.");
}

engine::Routine CloudSaveService::SignInAgain(engine::Component* runner,
                                              std::shared_ptr<std::optional<bool>> renewed) {
    if (!reauthenticate_) {
        *renewed = false;
        co_return;
    }
    engine::log::warning("CloudSaveService: the session was refused (401); signing in again once.");
    // The callback shares ownership of the holder, so an answer arriving after this routine has
    // ended still writes to live memory.
    reauthenticate_(runner, [renewed](bool ok) { *renewed = ok; });
    auto wait = engine::WaitUntil::owning([renewed] { return renewed->has_value(); });
    co_await wait;
}

engine::Routine CloudSaveService::InitialSyncRoutine(engine::Component* runner,
                                                     std::function<void()> onCompleted) {
    const GameCloudSaveData local = BuildSnapshot(GrantedPurchaseLedger::Limit);

    using Result = std::optional<ServiceResult<CloudSaveLoadData>>;
    auto answer = std::make_shared<Result>();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Without the reset, the wait of the second attempt would find the 401 of the first one
        // and end at once.
        answer->reset();
        gameServerApi_.LoadCloudData(runner, config_.GetCloudSaveKey(),
                                     [answer](const ServiceResult<CloudSaveLoadData>& r) { *answer = r; });
        auto arrived = engine::WaitUntil::owning([answer] { return answer->has_value(); });
        co_await arrived;
        // At most two loads: a 401 on attempt 0 leads to a sign-in and attempt 1, whose answer is
        // final whatever its status.
        if ((*answer)->StatusCode != 401 || attempt > 0)
            break;
        auto renewed = std::make_shared<std::optional<bool>>();
        {
            engine::Routine step = SignInAgain(runner, renewed);
            co_await std::move(step);
        }
        // The refused answer stays in the holder, so the code after the loop always has a result
        // to read.
        if (!renewed->value_or(false))
            break;
    }

    const auto& result = **answer;
    // A failed load or an empty stored value leaves the local progress untouched; onCompleted runs
    // in either case.
    if (result.Success && result.Data && !result.Data->value.empty()) {
        // A stored copy that cannot be read counts as none: the merge gives the local snapshot,
        // which is applied back.
        const std::optional<GameCloudSaveData> remote = adapter_->Deserialize(result.Data->value);
        ApplyMerged(adapter_->Merge(local, remote), local, remote);
    }

    if (onCompleted)
        onCompleted();
    // Checked after onCompleted, so that a request made inside that callback is sent too.
    if (isDirty_)
        SaveNow(runner, {}, true);
}

void CloudSaveService::MarkDirty(engine::Component* runner, std::string_view, bool canUseOnlineFeatures) {
    // Set before any early return, so a request that cannot be sent now is still remembered.
    isDirty_ = true;
    if (!canUseOnlineFeatures)
        return;
    if (saveRoutine_.running()) {
        saveQueuedAfterCurrent_ = true;
        return;
    }
    // A running timer is not restarted, so the delay counts from the first request: marks at 0 s
    // and 8 s lead to one upload at 10 s.
    if (!delayedSaveRoutine_.running() && adapter_ && CanRun(runner))
        delayedSaveRoutine_ = runner->startRoutine(DelayedSaveRoutine(runner));
}

engine::Routine CloudSaveService::DelayedSaveRoutine(engine::Component* runner) {
    co_await engine::WaitForSeconds{DelaySeconds};
    // Dropped first, so that this routine no longer counts as a waiting timer once the upload is
    // queued.
    delayedSaveRoutine_ = {};
    if (isDirty_)
        QueueImmediateSave(runner);
}

void CloudSaveService::SaveNow(engine::Component* runner, std::string_view, bool canUseOnlineFeatures) {
    isDirty_ = true;
    if (!canUseOnlineFeatures || !CanRun(runner))
        return;
    // The upload queued next carries everything the waiting timer would have sent. When the host
    // cannot run, the return above leaves that timer alone.
    CancelDelayedSave(runner);
    QueueImmediateSave(runner);
}

void CloudSaveService::CancelDelayedSave(engine::Component* runner) {
    if (delayedSaveRoutine_.running() && runner)
        runner->stopRoutine(delayedSaveRoutine_);
    delayedSaveRoutine_.stop();
    delayedSaveRoutine_ = {};
}

void CloudSaveService::QueueImmediateSave(engine::Component* runner) {
    if (!adapter_ || !CanRun(runner))
        return;
    if (saveRoutine_.running()) {
        saveQueuedAfterCurrent_ = true;
        return;
    }
    saveRoutine_ = runner->startRoutine(SaveRoutine(runner));
}

engine::Routine CloudSaveService::SaveRoutine(engine::Component* runner) {
    // Each pass is one upload. A request arriving during a pass sets isDirty_ again, so three
    // requests during one upload cause a single further pass.
    while (isDirty_ || saveQueuedAfterCurrent_) {
        const bool dirty = isDirty_;
        saveQueuedAfterCurrent_ = false;
        if (!dirty)
            break;
        // Cleared before the snapshot is built and before the first wait: a change made while the
        // upload is in flight sets it again and is not lost. Clearing it after the answer would
        // wipe out that request.
        isDirty_ = false;

        bool refused = false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            CloudSaveRequest request;
            request.key = config_.GetCloudSaveKey();
            // Built anew for each attempt, so a resend after signing in carries the progress of
            // that moment.
            request.value = adapter_->Serialize(BuildSnapshot(GrantedPurchaseLedger::DocumentLimit));
            auto status = std::make_shared<std::optional<int>>();
            gameServerApi_.SaveCloudData(runner, request,
                                         [status](const ServiceResult<Json>& r) { *status = r.StatusCode; });
            auto done = engine::WaitUntil::owning([status] { return status->has_value(); });
            co_await done;
            if (**status != 401 || attempt > 0)
                break;
            auto renewed = std::make_shared<std::optional<bool>>();
            {
                engine::Routine step = SignInAgain(runner, renewed);
                co_await std::move(step);
            }
            if (!renewed->value_or(false)) {
                // Not sent: the next upload with a session sends it.
                isDirty_ = true;
                refused = true;
                break;
            }
        }
        // isDirty_ is true again here, so without this break the loop would go straight back to
        // uploading and signing in.
        if (refused)
            break;
    }
    saveRoutine_ = {};
}

}  // namespace online
