#pragma once
// Keeps the player's progress on the game server under the cloud-save key.
//
// The first sync (once per start-up, with a session) downloads the stored copy, merges it with the
// local progress through the adapter and applies the result; it uploads nothing itself, but ends with
// an upload when something asked for one meanwhile. Afterwards MarkDirty uploads after DelaySeconds
// of game time and SaveNow at once. Uploads never overlap: while one is in flight, any number of
// further requests lead to exactly one more, of the progress as it is when that one starts. A failed
// upload is not retried; the next request sends the then-current progress. Without a session a
// request only remembers that there is something to send (in memory, for this run).
//
// The granted-purchase ledger (GrantedPurchaseLedger, kept by order recovery) is the service's own
// part of the document: every snapshot it sends carries the ledger read in the same step as the
// adapter's snapshot of the coins, and the first sync applies the union of both copies' ledgers
// together with the merged progress, in one durable write. A stored copy that cannot be read is
// treated as no copy: the local snapshot is applied back (with the adapter's clamping).
//
// A 401 (the session is no longer valid; the transport has cleared it) makes the service sign in
// again once through the Reauthenticate hook and send the same call again; a second 401 ends it.
//
// Every operation takes the routine host the routines run on; without one (or with one that is not
// active) nothing runs, and TryInitialSync reports back at once so that no caller waits for ever.
// The routines end with their host; the service itself must outlive them (the bootstrap keeps both
// on one persistent object).
// Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Routine.h"
#include "online/cloudsave/GameCloudSaveData.h"

namespace engine {
class Component;
}

namespace online {

class GameServerApi;
class GoogleSdkLocalConfig;
class ICloudSaveAdapter;

class CloudSaveService {
  public:
    static constexpr double DelaySeconds = 10.0;
    // Signs in again (silently) and answers whether a valid session came of it.
    using Reauthenticate = std::function<void(engine::Component* runner, std::function<void(bool)> done)>;

    // Without an adapter (nullptr) the service syncs and uploads nothing.
    CloudSaveService(GameServerApi& gameServerApi, std::shared_ptr<ICloudSaveAdapter> adapter,
                     const GoogleSdkLocalConfig& config);
    ~CloudSaveService();
    CloudSaveService(const CloudSaveService&) = delete;
    CloudSaveService& operator=(const CloudSaveService&) = delete;

    void SetReauthenticate(Reauthenticate reauthenticate) { reauthenticate_ = std::move(reauthenticate); }

    void TryInitialSync(engine::Component* runner, std::function<void()> onCompleted);
    // `reason` says who asked (for the caller's own logs); the service does not use it.
    void MarkDirty(engine::Component* runner, std::string_view reason, bool canUseOnlineFeatures);
    void SaveNow(engine::Component* runner, std::string_view reason, bool canUseOnlineFeatures);

    bool IsDirty() const { return isDirty_; }
    bool IsSaveQueuedAfterCurrent() const { return saveQueuedAfterCurrent_; }
    bool IsDelayedSaveWaiting() const { return delayedSaveRoutine_.running(); }
    bool IsSaving() const { return saveRoutine_.running(); }

  private:
    engine::Routine InitialSyncRoutine(engine::Component* runner, std::function<void()> onCompleted);
    engine::Routine DelayedSaveRoutine(engine::Component* runner);
    engine::Routine SaveRoutine(engine::Component* runner);
    void CancelDelayedSave(engine::Component* runner);
    void QueueImmediateSave(engine::Component* runner);
    // The adapter's snapshot with the ledger of the same moment.
    GameCloudSaveData BuildSnapshot(std::size_t ledgerLimit);
    void ApplyMerged(const std::optional<GameCloudSaveData>& merged, const GameCloudSaveData& local,
                     const std::optional<GameCloudSaveData>& remote);
    // Sets *renewed once the hook has answered (false without a hook).
    engine::Routine SignInAgain(engine::Component* runner, std::shared_ptr<std::optional<bool>> renewed);

    GameServerApi& gameServerApi_;
    std::shared_ptr<ICloudSaveAdapter> adapter_;
    const GoogleSdkLocalConfig& config_;
    Reauthenticate reauthenticate_;
    bool isDirty_ = false;
    bool saveQueuedAfterCurrent_ = false;
    engine::RoutineHandle delayedSaveRoutine_;
    engine::RoutineHandle saveRoutine_;
};

}  // namespace online
