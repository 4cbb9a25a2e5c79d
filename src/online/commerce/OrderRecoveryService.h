#pragma once
// Finishes every server-verified purchase that a step left unfinished: the app killed, the network
// down, the server not yet answering "paid". It keeps the order cache (CachedOrderStore under
// "google_sdk_order_cache"): server orders the client created and store purchases not yet confirmed.
// A failed confirmation is retried at once (3 attempts, 1.0 s of game time apart); at every start-up
// the store's held purchases are promoted into the cache, every cached purchase is submitted again and
// every cached order is queried.
//
// Exactly once (the whole rule is in GrantedPurchaseLedger.h):
// - A grant is one preferences transaction: the reward, the ledger record of what it paid for and
//   the removal of its cache entries are written under one FlushHold and flushed once, so a process
//   killed at any instant leaves all of them or none.
// - A "paid" for a token or order number the ledger knows (a resubmit, a promoted restore, a retry
//   racing start-up recovery, a query after a lost answer) grants nothing and only clears the cache
//   entries.
// - A submit or recover answered with anything but "paid" for an entry with an order number is
//   followed by the query of that order: a server that answers "paid" once per token may have given
//   that one answer to a call whose answer was lost.
// - Entries record the account they were made under and are submitted or queried only while that
//   account's session is current; entries of another account wait for it.
// - Entries left after a start-up recovery are tried again while the game runs: when it comes back
//   from a pause, and on a back-off of RetryBackoffSeconds (doubling up to RetryBackoffMaxSeconds).
//
// Every operation loads the cache, changes it and saves it in one step, so a retry sequence and a
// start-up recovery running together interleave at whole operations. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Routine.h"
#include "online/billing/PlatformPurchaseRecord.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/commerce/RechargeProductDefinition.h"
#include "online/commerce/RewardGrantData.h"

namespace engine {
class Component;
class Preferences;
}  // namespace engine

namespace online {

class GameServerApi;
class IPlatformBilling;
class JwtSession;
class RechargeProductCatalog;
class RewardService;

class OrderRecoveryService {
  public:
    static constexpr int RetryAttempts = 3;
    static constexpr double RetryDelaySeconds = 1.0;
    // A restore the billing library never answers stops being waited for after this long.
    static constexpr double RestoreWaitSeconds = 30.0;
    // The ledger keeps this many of each kind; the oldest go first.
    static constexpr std::size_t LedgerLimit = GrantedPurchaseLedger::Limit;
    // The back-off of the retries while the game runs: the first wait, doubled after each pass up
    // to the last.
    static constexpr double RetryBackoffSeconds = 60.0;
    static constexpr double RetryBackoffMaxSeconds = 600.0;

    // The game's purchase reward: base coins of the definition (possibly none) merged with the
    // server's reward (possibly none).
    using PurchaseRewardResolver = std::function<std::optional<RewardGrantData>(
        const RechargeProductDefinition* definition, const nlohmann::json* serverReward)>;
    using RewardAppliedSaveAction = std::function<void(std::string_view reason)>;

    enum class GrantOutcome {
        Granted,         // applied, recorded in the ledger, cache entries removed, flushed once
        AlreadyGranted,  // the ledger knew it: nothing granted, cache entries removed
        NotApplied,      // the reward granted nothing: nothing written, the cache unchanged
    };

    // `preferences` null: the current world's store. `session` null: entries are not tied to an
    // account. `catalog` null: the process-wide catalogue.
    OrderRecoveryService(GameServerApi* gameServerApi, const RewardService* rewardService,
                         PurchaseRewardResolver purchaseRewardResolver,
                         RewardAppliedSaveAction rewardAppliedSaveAction,
                         engine::Preferences* preferences = nullptr, const JwtSession* session = nullptr,
                         const RechargeProductCatalog* catalog = nullptr);

    // Cache updates of the purchase flow.
    void RecordCreatedOrder(const RechargeProductDefinition& definition, const std::string& orderNo);
    void RecordPendingPurchase(const std::string& orderNo, const RechargeProductDefinition* definition,
                               const PlatformPurchaseRecord& purchase);
    void MarkOrderCompleted(const std::string& orderNo);
    void MarkRecoveredOrderCompleted(const std::string& purchaseToken, const std::string& orderNo);

    // The one way a paid purchase is granted (the purchase flow uses it too). Removes the pending
    // purchases with the token and every entry with the order number.
    GrantOutcome GrantPaidPurchase(const std::optional<RewardGrantData>& reward,
                                   const std::string& purchaseToken, const std::string& orderNo);
    bool IsGranted(const std::string& purchaseToken, const std::string& orderNo) const;

    // Starts the retry sequence on `runner` and returns.
    void ScheduleRetry(engine::Component* runner, const std::string& orderNo,
                       const std::string& purchaseToken);
    // Starts start-up recovery on `runner`; `onCompleted` is called when it ends, always.
    void RecoverStartup(engine::Component* runner, IPlatformBilling* billing,
                        std::function<void()> onCompleted);
    // While purchases of the current account are left unfinished, a pass over the cache after
    // each back-off (started by start-up recovery and by an exhausted retry sequence; nothing when
    // it runs already or nothing is left).
    void KeepRetrying(engine::Component* runner);
    // The same, with the next pass at once (the game came back from a pause).
    void RetryNow(engine::Component* runner);
    bool HasUnfinishedPurchases() const;
    bool IsRetryingInBackground() const { return backgroundRetry_.running(); }
    // Store purchases that no purchase waits for: promoted into the pending cache at once and each
    // submitted on `runner`.
    void HandleUnclaimedPurchases(engine::Component* runner,
                                  const std::vector<PlatformPurchaseRecord>& purchases);

    CachedOrderStore LoadStore() const;
    void SaveStore(const CachedOrderStore& store);
    GrantedPurchaseLedger LoadLedger() const;

    std::optional<CachedPendingPurchase> FindPendingPurchase(const std::string& orderNo,
                                                             const std::string& purchaseToken) const;
    const RechargeProductDefinition* FindDefinition(const std::string& productKey,
                                                    const std::string& productId, std::int32_t rechargeType,
                                                    std::int32_t slotId) const;
    const RechargeProductDefinition* FindUniqueDefinitionByProductId(const std::string& productId) const;
    std::optional<RewardGrantData> BuildMergedReward(const std::string& productKey,
                                                     const std::string& productId, std::int32_t rechargeType,
                                                     std::int32_t slotId,
                                                     const nlohmann::json* serverReward) const;
    // Appends the restored purchases not yet cached nor granted; how many were added.
    int PromoteRestoredPurchases(CachedOrderStore& store,
                                 const std::vector<PlatformPurchaseRecord>& restored) const;
    void IncrementRetry(const std::string& purchaseToken, bool recoverTried);

    // Whether an entry made under `accountId` may be sent under the current session.
    bool BelongsToCurrentAccount(const std::string& accountId) const;
    std::string CurrentAccountId() const;

    static std::string BuildClientTraceId();
    // The token's fingerprint for the log (GameServerLog::TokenFingerprint), never its characters.
    static std::string GetTokenPrefix(const std::string& token);
    static std::string HashToken(const std::string& token);
    static bool IsPaidStatus(const std::string& status);

    // The routines, public so that callers can wait on them; each reports through `out`.
    struct Outcome {
        bool done = false;
        bool success = false;
    };
    void SubmitOrRecoverPendingPurchase(engine::Component* runner, const CachedPendingPurchase& pending,
                                        std::shared_ptr<Outcome> out);

    engine::Preferences* preferences() const;

  private:
    friend struct OrderRecoveryRoutines;

    GameServerApi* gameServerApi;
    const RewardService* rewardService;
    PurchaseRewardResolver purchaseRewardResolver;
    RewardAppliedSaveAction rewardAppliedSaveAction;
    engine::Preferences* preferences_;
    const JwtSession* session_;
    const RechargeProductCatalog* catalog_;
    engine::RoutineHandle backgroundRetry_;
    bool retryWake_ = false;
    // Routines hold this weakly, so that none reaches a service that is gone.
    std::shared_ptr<OrderRecoveryService*> alive;
};

}  // namespace online
