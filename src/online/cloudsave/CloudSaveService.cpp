/*
 * Merges the server's stored progress into the local progress, and uploads later changes one at a
 * time. MarkDirty leads through a delay, SaveNow directly, to QueueImmediateSave, which starts
 * SaveRoutine or leaves a flag for the one already running. isDirty_ says that progress is unsent
 * and saveQueuedAfterCurrent_ that a request came during an upload; SaveRoutine clears both.
 * Server answers reach the waiting routines through shared holders.
 */
#include "online/cloudsave/CloudSaveService.h"

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/network/GoogleSdkLocalConfig.h"
#include "online/server/GameServerApi.h"

namespace online {
namespace {

bool CanRun(const engine::Component* runner) {
    return runner && !runner->destroyed() && runner->object().activeInHierarchy();
}

}  // namespace

// The server API and the configuration are held by reference, so both must outlive the service.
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

engine::Routine CloudSaveService::InitialSyncRoutine(engine::Component* runner,
                                                     std::function<void()> onCompleted) {
    const GameCloudSaveData local = adapter_->BuildSnapshot();

    // The callback shares ownership of this holder, so an answer that arrives after the routine
    // has been stopped still writes to valid memory.
    auto answer = std::make_shared<std::optional<ServiceResult<CloudSaveLoadData>>>();
    gameServerApi_.LoadCloudData(runner, config_.GetCloudSaveKey(),
                                 [answer](const ServiceResult<CloudSaveLoadData>& r) { *answer = r; });
    auto arrived = engine::WaitUntil::owning([answer] { return answer->has_value(); });
    co_await arrived;

    const auto& result = **answer;
    if (result.Success && result.Data && !result.Data->value.empty()) {
        // A stored copy that cannot be read is left alone: the local progress stays as it is.
        if (auto remote = adapter_->Deserialize(result.Data->value))
            adapter_->ApplySnapshot(adapter_->Merge(local, remote));
    }

    // Reached after a failed or empty download too. It runs before the dirty check, so a change
    // marked inside the callback is also covered by the upload below.
    if (onCompleted)
        onCompleted();
    if (isDirty_)
        SaveNow(runner, {}, true);
}

void CloudSaveService::MarkDirty(engine::Component* runner, std::string_view, bool canUseOnlineFeatures) {
    isDirty_ = true;
    if (!canUseOnlineFeatures)
        return;
    if (saveRoutine_.running()) {
        saveQueuedAfterCurrent_ = true;
        return;
    }
    // A waiting delay is not restarted: with marks at 0, 4 and 9 seconds, the save is due at 10,
    // not 19.
    if (!delayedSaveRoutine_.running() && adapter_ && CanRun(runner))
        delayedSaveRoutine_ = runner->startRoutine(DelayedSaveRoutine(runner));
}

engine::Routine CloudSaveService::DelayedSaveRoutine(engine::Component* runner) {
    co_await engine::WaitForSeconds{DelaySeconds};
    delayedSaveRoutine_ = {};
    if (isDirty_)
        QueueImmediateSave(runner);
}

void CloudSaveService::SaveNow(engine::Component* runner, std::string_view, bool canUseOnlineFeatures) {
    // Set before the checks, so a request that cannot run now is still picked up by a later save.
    isDirty_ = true;
    if (!canUseOnlineFeatures || !CanRun(runner))
        return;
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
    while (isDirty_ || saveQueuedAfterCurrent_) {
        const bool dirty = isDirty_;
        saveQueuedAfterCurrent_ = false;
        if (!dirty)
            break;
        // Cleared before the snapshot is built, so a change marked while the upload is in flight
        // sets it again and the loop makes another pass. Three marks during one upload just leave
        // it true, and so cause one further upload.
        isDirty_ = false;

        CloudSaveRequest request;
        request.key = config_.GetCloudSaveKey();
        request.value = adapter_->Serialize(adapter_->BuildSnapshot());
        auto answered = std::make_shared<bool>(false);
        gameServerApi_.SaveCloudData(runner, request,
                                     [answered](const ServiceResult<Json>&) { *answered = true; });
        auto done = engine::WaitUntil::owning([answered] { return *answered; });
        co_await done;
    }
    saveRoutine_ = {};
}

}  // namespace online
