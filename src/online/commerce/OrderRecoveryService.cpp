/*
 * Carries purchases that were started or paid through to a reward, across restarts and lost
 * answers. Orders and purchases are cached in preferences; routines submit, recover or query them
 * at the game server, and a paid answer goes through GrantPaidPurchase, which checks the ledger,
 * applies the reward and clears the cache entries. The cache has no lasting copy in memory: a
 * change loads it, edits it and saves it, so code that resumes after a wait must load it again.
 * Routines reach the service through a weak pointer and fetch it anew after a wait, since it may
 * be gone by then.
 */
#include "online/commerce/OrderRecoveryService.h"

#include "online/server/GameServerLog.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/server/GameServerApi.h"
#include "online/server/JwtSession.h"
#include "online/support/Crypto.h"
#include "online/support/PreferencesJsonStore.h"
#include "online/support/TextCase.h"
#include "online/support/Utility.h"

namespace online {

namespace {

const char* orEmpty(const std::string& s) {
    return s.empty() ? "<empty>" : s.c_str();
}

// The slot an API callback fills and a waiting routine polls. Both hold it by shared pointer, so
// an answer that arrives after the routine has ended still has somewhere to go.
template <class T>
struct Pending {
    std::optional<ServiceResult<T>> result;
};

}  // namespace

// The pointers may be null, and the code checks them before use: without a catalog the shared
// instance serves, without preferences the current world's, without a session entries are not tied
// to an account, without a server API nothing is sent, and without a reward service nothing is
// granted. alive expires together with the service, which is how running routines notice its end.
OrderRecoveryService::OrderRecoveryService(GameServerApi* gameServerApi, const RewardService* rewardService,
                                           PurchaseRewardResolver purchaseRewardResolver,
                                           RewardAppliedSaveAction rewardAppliedSaveAction,
                                           engine::Preferences* preferences, const JwtSession* session,
                                           const RechargeProductCatalog* catalog)
    : gameServerApi(gameServerApi),
      rewardService(rewardService),
      purchaseRewardResolver(std::move(purchaseRewardResolver)),
      rewardAppliedSaveAction(std::move(rewardAppliedSaveAction)),
      preferences_(preferences),
      session_(session),
      catalog_(catalog),
      alive(std::make_shared<OrderRecoveryService*>(this)) {}

engine::Preferences* OrderRecoveryService::preferences() const {
    if (preferences_)
        return preferences_;
    if (engine::World* world = engine::World::current())
        return world->services().find<engine::Preferences>();
    return nullptr;
}

// Without preferences this reads as an empty cache, so callers need no null check of their own.
CachedOrderStore OrderRecoveryService::LoadStore() const {
    engine::Preferences* prefs = preferences();
    return prefs ? PreferencesJsonStore::Load<CachedOrderStore>(*prefs, CachedOrderStore::CacheKey)
                 : CachedOrderStore{};
}

// Replaces the whole cache with store, so saving a store that was loaded before a wait would undo
// changes made in the meantime.
void OrderRecoveryService::SaveStore(const CachedOrderStore& store) {
    engine::Preferences* prefs = preferences();
    if (!prefs) {
        engine::log::error("OrderRecoveryService: no preferences store; the order cache is not saved.");
        return;
    }
    PreferencesJsonStore::Save(*prefs, CachedOrderStore::CacheKey, store);
    // The cache may stand for money already paid: every change is made durable at once (under a
    // grant's hold this flush waits for the grant's single one).
    if (!prefs->flush())
        engine::log::error("OrderRecoveryService: the order cache could not be written to disk yet.");
}

// Without preferences the ledger reads as empty and would report nothing as granted;
// GrantPaidPurchase therefore gives up on missing preferences before it asks.
GrantedPurchaseLedger OrderRecoveryService::LoadLedger() const {
    engine::Preferences* prefs = preferences();
    return prefs ? GrantedPurchaseLedger::Load(*prefs) : GrantedPurchaseLedger{};
}

std::string OrderRecoveryService::CurrentAccountId() const {
    return session_ ? session_->UserId : std::string();
}

// With a session but an empty UserId, an entry that names an account does not match and has to
// wait.
bool OrderRecoveryService::BelongsToCurrentAccount(const std::string& accountId) const {
    // Entries written before accounts were recorded, and services without a session, are not tied.
    if (accountId.empty() || !session_)
        return true;
    return accountId == session_->UserId;
}

// Recording the same order number again replaces the old entry and moves it to the end with a new
// createdAt, which PromoteRestoredPurchases compares to find the oldest order of a product.
void OrderRecoveryService::RecordCreatedOrder(const RechargeProductDefinition& definition,
                                              const std::string& orderNo) {
    CachedOrderStore store = LoadStore();
    std::erase_if(store.createdOrders, [&](const CachedCreatedOrder& o) { return o.orderNo == orderNo; });
    CachedCreatedOrder order;
    order.orderNo = orderNo;
    order.productKey = definition.KeyOrEmpty();
    order.productId = definition.ProductIdOrEmpty();
    order.productKind = std::string(RechargeProductKindName(definition.ProductKind));
    order.slotId = definition.SlotId;
    order.rechargeType = static_cast<std::int32_t>(definition.RechargeType);
    order.createdAt = Utility::GetCurTimeStamp();
    order.accountId = CurrentAccountId();
    store.createdOrders.push_back(order);
    SaveStore(store);
    engine::log::info(
        "OrderRecoveryService: recorded created order. orderNo={} key={} productId={} "
        "createdOrderCount={}",
        orderNo, order.productKey, order.productId, store.createdOrders.size());
}

// The purchase token identifies an entry, so recording it again replaces the old one and starts
// over with retryCount 0 and recoverTried false. The entry is written even when no definition is
// given; it then carries only the product id to find one by later.
void OrderRecoveryService::RecordPendingPurchase(const std::string& orderNo,
                                                 const RechargeProductDefinition* definition,
                                                 const PlatformPurchaseRecord& purchase) {
    CachedOrderStore store = LoadStore();
    const std::string number = orderNo.empty() ? purchase.ObfuscatedAccountId : orderNo;
    std::erase_if(store.pendingPurchases,
                  [&](const CachedPendingPurchase& p) { return p.purchaseToken == purchase.PurchaseToken; });
    CachedPendingPurchase entry;
    entry.orderNo = number;
    entry.productKey = definition ? definition->KeyOrEmpty() : std::string();
    entry.productId = purchase.ProductId;
    // The fallbacks -1 and 0 fail the rechargeType >= 0 and slotId > 0 tests in FindDefinition,
    // which then goes by the product id.
    entry.rechargeType = definition ? static_cast<std::int32_t>(definition->RechargeType) : -1;
    entry.slotId = definition ? definition->SlotId : 0;
    entry.purchaseToken = purchase.PurchaseToken;
    entry.orderId = purchase.OrderId;
    entry.purchaseState = purchase.PurchaseState;
    entry.clientTraceId = BuildClientTraceId();
    entry.updatedAt = Utility::GetCurTimeStamp();
    entry.accountId = CurrentAccountId();
    store.pendingPurchases.push_back(entry);
    SaveStore(store);
    engine::log::info(
        "OrderRecoveryService: recorded pending purchase. orderNo={} key={} productId={} "
        "purchaseState={} "
        "purchaseToken={} pendingCount={}",
        number, entry.productKey, entry.productId, entry.purchaseState, GetTokenPrefix(entry.purchaseToken),
        store.pendingPurchases.size());
}

void OrderRecoveryService::MarkOrderCompleted(const std::string& orderNo) {
    CachedOrderStore store = LoadStore();
    std::erase_if(store.createdOrders, [&](const CachedCreatedOrder& o) { return o.orderNo == orderNo; });
    std::erase_if(store.pendingPurchases,
                  [&](const CachedPendingPurchase& p) { return p.orderNo == orderNo; });
    SaveStore(store);
    engine::log::info(
        "OrderRecoveryService: marked order completed. orderNo={} createdOrderCount={} pendingCount={}",
        orderNo, store.createdOrders.size(), store.pendingPurchases.size());
}

// A recovered purchase may be cached without an order number, or under another one than the server
// reports. The token therefore removes the purchase itself, and the number then removes the order
// it belongs to and any purchase cached under that number.
void OrderRecoveryService::MarkRecoveredOrderCompleted(const std::string& purchaseToken,
                                                       const std::string& orderNo) {
    CachedOrderStore store = LoadStore();
    std::erase_if(store.pendingPurchases,
                  [&](const CachedPendingPurchase& p) { return p.purchaseToken == purchaseToken; });
    // An empty number must not be matched: it would remove each pending purchase that has no order
    // number yet, though it may still be waiting for its reward.
    if (!orderNo.empty()) {
        std::erase_if(store.createdOrders, [&](const CachedCreatedOrder& o) { return o.orderNo == orderNo; });
        std::erase_if(store.pendingPurchases,
                      [&](const CachedPendingPurchase& p) { return p.orderNo == orderNo; });
    }
    SaveStore(store);
    engine::log::info(
        "OrderRecoveryService: marked recovered order completed. orderNo={} purchaseToken={} "
        "createdOrderCount={} "
        "pendingCount={}",
        orderNo, GetTokenPrefix(purchaseToken), store.createdOrders.size(), store.pendingPurchases.size());
}

// Either match is enough. An empty token or number never matches, so callers pass "" for the part
// they do not know.
bool OrderRecoveryService::IsGranted(const std::string& purchaseToken, const std::string& orderNo) const {
    const GrantedPurchaseLedger ledger = LoadLedger();
    return ledger.HasToken(purchaseToken) || ledger.HasOrder(orderNo);
}

// Runs the ledger check, the reward, the ledger record and the cache clean-up, in that order.
// NotApplied leaves the cache entry in place, so a later pass can try again; AlreadyGranted and
// Granted both remove it. The token or the order number may be empty, and the ledger then records
// just the other.
OrderRecoveryService::GrantOutcome OrderRecoveryService::GrantPaidPurchase(
    const std::optional<RewardGrantData>& reward, const std::string& purchaseToken,
    const std::string& orderNo) {
    engine::Preferences* prefs = preferences();
    if (!prefs) {
        engine::log::error(
            "OrderRecoveryService: no preferences store; a paid purchase cannot be granted yet. orderNo={}",
            orderNo);
        return GrantOutcome::NotApplied;
    }
    if (IsGranted(purchaseToken, orderNo)) {
        engine::log::warning(
            "OrderRecoveryService: paid purchase was already granted; nothing is granted again. orderNo={} "
            "purchaseToken={}",
            orderNo, GetTokenPrefix(purchaseToken));
        // The entry outlived its grant, so it is dropped here; otherwise later passes would ask
        // the server about it again.
        MarkRecoveredOrderCompleted(purchaseToken, orderNo);
        return GrantOutcome::AlreadyGranted;
    }
    // From here to release() the writes are gathered into one flush. Without the hold, a crash
    // between the reward and the ledger record could leave the reward saved but not recorded, and
    // the purchase would be granted a second time.
    engine::Preferences::FlushHold hold(*prefs);
    if (!rewardService || !rewardService->ApplyReward(reward))
        return GrantOutcome::NotApplied;  // the reward wrote nothing; the hold's flush has nothing new
    GrantedPurchaseLedger ledger = LoadLedger();
    ledger.Record(purchaseToken, orderNo, LedgerLimit);
    GrantedPurchaseLedger::Save(*prefs, ledger);
    // The SaveStore inside asks for a flush, which the hold defers, so the reward, the record and
    // the clean-up reach the disk together.
    MarkRecoveredOrderCompleted(purchaseToken, orderNo);
    if (!hold.release())
        engine::log::error(
            "OrderRecoveryService: the granted purchase could not be written to disk yet; it is written with "
            "the "
            "next save. orderNo={}",
            orderNo);
    return GrantOutcome::Granted;
}

// The token is tried over the whole list first, because it names one purchase, and the order
// number only when no token matches. A copy is returned, so it stays valid while a routine waits
// but does not follow later changes to the cache.
std::optional<CachedPendingPurchase> OrderRecoveryService::FindPendingPurchase(
    const std::string& orderNo, const std::string& purchaseToken) const {
    const CachedOrderStore store = LoadStore();
    if (!purchaseToken.empty())
        for (const auto& p : store.pendingPurchases)
            if (p.purchaseToken == purchaseToken)
                return p;
    if (!orderNo.empty())
        for (const auto& p : store.pendingPurchases)
            if (p.orderNo == orderNo)
                return p;
    return std::nullopt;
}

// Two enabled definitions with the same product id give null rather than the first of them, since
// picking one could grant the wrong reward. The pointer returned refers into the catalog.
const RechargeProductDefinition* OrderRecoveryService::FindUniqueDefinitionByProductId(
    const std::string& productId) const {
    if (productId.empty())
        return nullptr;
    const RechargeProductCatalog& catalog = catalog_ ? *catalog_ : RechargeProductCatalog::Instance();
    const RechargeProductDefinition* found = nullptr;
    for (const auto& d : catalog.Definitions()) {
        if (!d.Enabled || d.ProductIdOrEmpty() != productId)
            continue;
        if (found)
            return nullptr;
        found = &d;
    }
    return found;
}

// Goes from the most specific clue to the least: key, then recharge type with slot, then product
// id. A step that finds nothing falls through to the next. An entry with an unknown key, type 1
// and slot 2 gets the first enabled definition with that pair; one with type -1 skips that step
// and needs a unique product id.
const RechargeProductDefinition* OrderRecoveryService::FindDefinition(const std::string& productKey,
                                                                      const std::string& productId,
                                                                      std::int32_t rechargeType,
                                                                      std::int32_t slotId) const {
    const RechargeProductCatalog& catalog = catalog_ ? *catalog_ : RechargeProductCatalog::Instance();
    if (!productKey.empty())
        for (const auto& d : catalog.Definitions())
            if (d.Enabled && d.KeyOrEmpty() == productKey)
                return &d;
    if (rechargeType >= 0 && slotId > 0)
        for (const auto& d : catalog.Definitions())
            if (d.Enabled && static_cast<std::int32_t>(d.RechargeType) == rechargeType && d.SlotId == slotId)
                return &d;
    return FindUniqueDefinitionByProductId(productId);
}

// The resolver is asked even when no definition was found, so it must accept a null one. Without a
// resolver, the reward comes from the server's data alone.
std::optional<RewardGrantData> OrderRecoveryService::BuildMergedReward(
    const std::string& productKey, const std::string& productId, std::int32_t rechargeType,
    std::int32_t slotId, const nlohmann::json* serverReward) const {
    const RechargeProductDefinition* definition = FindDefinition(productKey, productId, rechargeType, slotId);
    if (purchaseRewardResolver)
        return purchaseRewardResolver(definition, serverReward);
    return rewardService ? rewardService->BuildRewardData(serverReward) : std::nullopt;
}

// Edits the caller's store without saving it; the count returned tells the caller whether a save
// is needed.
int OrderRecoveryService::PromoteRestoredPurchases(
    CachedOrderStore& store, const std::vector<PlatformPurchaseRecord>& restored) const {
    int added = 0;
    for (const PlatformPurchaseRecord& purchase : restored) {
        if (purchase.ProductId.empty() || purchase.PurchaseToken.empty())
            continue;
        // Looks in the store being extended, so a token listed twice in restored is added once.
        const bool cached =
            std::any_of(store.pendingPurchases.begin(), store.pendingPurchases.end(),
                        [&](const auto& p) { return p.purchaseToken == purchase.PurchaseToken; });
        if (cached)
            continue;
        if (IsGranted(purchase.PurchaseToken, "")) {
            // Granted already; the store lists it until the server has completed it.
            continue;
        }
        // A purchase that carries no number is matched to the oldest cached order for its product:
        // of two with createdAt 100 and 200, the first is taken, and on a tie the one listed
        // first. With no such order the number stays empty, and the purchase later goes through
        // the recover call.
        std::string orderNo = purchase.ObfuscatedAccountId;
        if (orderNo.empty()) {
            const CachedCreatedOrder* oldest = nullptr;
            for (const auto& o : store.createdOrders)
                if (o.productId == purchase.ProductId && (!oldest || o.createdAt < oldest->createdAt))
                    oldest = &o;
            if (oldest)
                orderNo = oldest->orderNo;
        }
        // Points into createdOrders, which stays untouched while pendingPurchases grows, so the
        // pointer stays valid.
        const CachedCreatedOrder* order = nullptr;
        if (!orderNo.empty())
            for (const auto& o : store.createdOrders)
                if (o.orderNo == orderNo) {
                    order = &o;
                    break;
                }
        CachedPendingPurchase entry;
        entry.orderNo = orderNo;
        // The cached order is preferred because it also knows the account. An entry built from the
        // catalog alone has an empty accountId, which BelongsToCurrentAccount treats as not tied
        // to an account.
        if (order) {
            entry.productKey = order->productKey;
            entry.rechargeType = order->rechargeType;
            entry.slotId = order->slotId;
            entry.accountId = order->accountId;
        } else if (const RechargeProductDefinition* d = FindUniqueDefinitionByProductId(purchase.ProductId)) {
            entry.productKey = d->KeyOrEmpty();
            entry.rechargeType = static_cast<std::int32_t>(d->RechargeType);
            entry.slotId = d->SlotId;
        }
        entry.productId = purchase.ProductId;
        entry.purchaseToken = purchase.PurchaseToken;
        entry.orderId = purchase.OrderId;
        entry.purchaseState = purchase.PurchaseState;
        entry.clientTraceId = BuildClientTraceId();
        entry.updatedAt = Utility::GetCurTimeStamp();
        store.pendingPurchases.push_back(entry);
        ++added;
        engine::log::info(
            "OrderRecoveryService: promoted restored purchase into pending cache. orderNo={} productId={} "
            "purchaseToken={}",
            orderNo, entry.productId, GetTokenPrefix(entry.purchaseToken));
    }
    return added;
}

// Called after a server answer, when the entry may have been removed or replaced meanwhile, so it
// is looked up afresh by token and a missing one is ignored.
void OrderRecoveryService::IncrementRetry(const std::string& purchaseToken, bool recoverTried) {
    CachedOrderStore store = LoadStore();
    auto it = std::find_if(store.pendingPurchases.begin(), store.pendingPurchases.end(),
                           [&](const auto& p) { return p.purchaseToken == purchaseToken; });
    if (it == store.pendingPurchases.end())
        return;
    if (it->retryCount < std::numeric_limits<std::int32_t>::max())
        ++it->retryCount;
    // Once set, recoverTried stays set, even when a later submit passes false.
    it->recoverTried = it->recoverTried || recoverTried;
    // Stored so that the next recover call sends the same trace id instead of a new one.
    if (it->clientTraceId.empty())
        it->clientTraceId = BuildClientTraceId();
    it->updatedAt = Utility::GetCurTimeStamp();
    const CachedPendingPurchase entry = *it;
    SaveStore(store);
    engine::log::warning(
        "OrderRecoveryService: incremented retry count. orderNo={} productId={} purchaseToken={} "
        "retryCount={} "
        "recoverTried={}",
        entry.orderNo, entry.productId, GetTokenPrefix(entry.purchaseToken), entry.retryCount,
        entry.recoverTried ? "True" : "False");
}

// Gives "trace-" and two hexadecimal digits per byte: 6 + 2 * 16 = 38 characters.
std::string OrderRecoveryService::BuildClientTraceId() {
    unsigned char bytes[16] = {};
    if (!crypto::RandomBytes(bytes, sizeof bytes)) {
        // A trace id only needs to be unique.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // Eight clock bytes fill the sixteen twice, and i * 61 makes the halves differ: bytes 0
        // and 8 both start from the lowest clock byte, but are combined with 0 and with 488 mod
        // 256 = 232.
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(now >> ((i % 8) * 8)) ^ static_cast<unsigned char>(i * 61);
    }
    static const char* digits = "0123456789abcdef";
    std::string out = "trace-";
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string OrderRecoveryService::GetTokenPrefix(const std::string& token) {
    return GameServerLog::TokenFingerprint(token);
}

std::string OrderRecoveryService::HashToken(const std::string& token) {
    return GrantedPurchaseLedger::HashToken(token);
}

// Case is ignored, but the whole word must match: "PAID" counts and "already_paid" does not.
bool OrderRecoveryService::IsPaidStatus(const std::string& status) {
    return EqualsIgnoreCase(status, "paid");
}

// ---- routines ---------------------------------------------------------------------------------

struct OrderRecoveryRoutines {
    using Alive = std::weak_ptr<OrderRecoveryService*>;

    // Null once the service is destroyed. The raw pointer keeps nothing alive, so it is good only
    // until the next co_await.
    static OrderRecoveryService* get(const Alive& alive) {
        auto p = alive.lock();
        return p ? *p : nullptr;
    }

    // True when the answer was handled (paid, granted or not); false when it is left for later.
    static bool HandleSubmitResult(OrderRecoveryService& self, const CachedPendingPurchase& pending,
                                   const ServiceResult<RechargeSubmitResponseData>& result) {
        if (result.Success && result.Data && OrderRecoveryService::IsPaidStatus(result.Data->status)) {
            const nlohmann::json reward = result.Data->reward;
            const auto bag = self.BuildMergedReward(pending.productKey, pending.productId,
                                                    pending.rechargeType, pending.slotId, &reward);
            const auto outcome = self.GrantPaidPurchase(bag, pending.purchaseToken, pending.orderNo);
            const bool applied = outcome == OrderRecoveryService::GrantOutcome::Granted;
            engine::log::info(
                "OrderRecoveryService: submit returned paid. orderNo={} productId={} verified={} "
                "rewardApplied={}",
                pending.orderNo, pending.productId, result.Data->verified ? "True" : "False",
                applied ? "True" : "False");
            // Runs only for a new grant, so a repeated paid answer does not trigger another save.
            if (applied && self.rewardAppliedSaveAction)
                self.rewardAppliedSaveAction("recovered_submit_reward");
            if (outcome == OrderRecoveryService::GrantOutcome::NotApplied)
                engine::log::error(
                    "OrderRecoveryService: submit returned paid but reward application failed. orderNo={} "
                    "rawBody={}",
                    pending.orderNo, orEmpty(result.RawBody));
            // True even for NotApplied: the payment is known, so no query follows and the retry
            // count stays as it is. GrantPaidPurchase kept the cached entry in that case, so it is
            // still open to later passes.
            return true;
        }
        engine::log::warning(
            "OrderRecoveryService: submit did not complete payment. orderNo={} productId={} statusCode={} "
            "error={} rawBody={}",
            pending.orderNo, pending.productId, result.StatusCode, orEmpty(result.ErrorMessage),
            orEmpty(result.RawBody));
        self.IncrementRetry(pending.purchaseToken, false);
        return false;
    }

    // An answer that is not paid can still name an order; SubmitOrRecover queries that order after
    // this returns false.
    static bool HandleRecoverResult(OrderRecoveryService& self, const CachedPendingPurchase& pending,
                                    const ServiceResult<RechargeRecoverResponseData>& result) {
        if (result.Success && result.Data && OrderRecoveryService::IsPaidStatus(result.Data->status)) {
            const nlohmann::json reward = result.Data->reward;
            const auto bag = self.BuildMergedReward(pending.productKey, pending.productId,
                                                    pending.rechargeType, pending.slotId, &reward);
            // The server's number is recorded, not pending.orderNo, which is empty on the recover
            // path; it also lets the clean-up find the created order.
            const auto outcome = self.GrantPaidPurchase(bag, pending.purchaseToken, result.Data->order_no);
            const bool applied = outcome == OrderRecoveryService::GrantOutcome::Granted;
            engine::log::info(
                "OrderRecoveryService: recover returned paid. orderNo={} recoveredOrderNo={} productId={} "
                "verified={} rewardApplied={}",
                pending.orderNo, result.Data->order_no, pending.productId,
                result.Data->verified ? "True" : "False", applied ? "True" : "False");
            if (applied && self.rewardAppliedSaveAction)
                self.rewardAppliedSaveAction("recovered_purchase_reward");
            if (outcome == OrderRecoveryService::GrantOutcome::NotApplied)
                engine::log::error(
                    "OrderRecoveryService: recover returned paid but reward application failed. "
                    "purchaseToken={} "
                    "rawBody={}",
                    OrderRecoveryService::GetTokenPrefix(pending.purchaseToken), orEmpty(result.RawBody));
            return true;
        }
        engine::log::warning(
            "OrderRecoveryService: recover did not complete payment. orderNo={} productId={} "
            "purchaseToken={} "
            "statusCode={} error={} rawBody={}",
            pending.orderNo, pending.productId, OrderRecoveryService::GetTokenPrefix(pending.purchaseToken),
            result.StatusCode, orEmpty(result.ErrorMessage), orEmpty(result.RawBody));
        self.IncrementRetry(pending.purchaseToken, true);
        return false;
    }

    // One attempt for one purchase: submit when its order number is known, recover when not, and a
    // status query when the answer was not paid. Parameters are taken by value because the
    // routine's frame outlives the call that made it. out may be null; otherwise finish sets
    // success before done, so a poller that sees done can read success.
    static engine::Routine SubmitOrRecover(Alive alive, engine::Component* runner,
                                           CachedPendingPurchase pending,
                                           std::shared_ptr<OrderRecoveryService::Outcome> out) {
        auto finish = [&out](bool success) {
            if (out) {
                out->success = success;
                out->done = true;
            }
        };
        OrderRecoveryService* self = get(alive);
        if (!self || !self->gameServerApi || pending.purchaseToken.empty()) {
            finish(false);
            co_return;
        }
        // The entry stays cached unchanged, and no retry is counted, until its account signs in.
        if (!self->BelongsToCurrentAccount(pending.accountId)) {
            engine::log::warning(
                "OrderRecoveryService: pending purchase belongs to another account and waits for it. "
                "orderNo={} "
                "productId={} purchaseToken={}",
                pending.orderNo, pending.productId,
                OrderRecoveryService::GetTokenPrefix(pending.purchaseToken));
            finish(false);
            co_return;
        }
        if (pending.orderNo.empty()) {
            const std::string traceId = pending.clientTraceId.empty()
                                            ? OrderRecoveryService::BuildClientTraceId()
                                            : pending.clientTraceId;
            engine::log::info(
                "OrderRecoveryService: recovering pending purchase without order number. productId={} "
                "purchaseToken={} orderId={} traceId={}",
                pending.productId, OrderRecoveryService::GetTokenPrefix(pending.purchaseToken),
                pending.orderId, traceId);
            auto answer = std::make_shared<Pending<RechargeRecoverResponseData>>();
            RechargeRecoverRequest request{pending.productId, pending.purchaseToken, pending.orderId,
                                           traceId};
            self->gameServerApi->RecoverRechargeOrder(
                runner, request,
                [answer](const ServiceResult<RechargeRecoverResponseData>& r) { answer->result = r; });
            auto wait = engine::WaitUntil::owning([answer] { return answer->result.has_value(); });
            co_await wait;
            // The service may have been destroyed during the wait; the attempt then ends as failed
            // without touching it.
            self = get(alive);
            bool handled = self && HandleRecoverResult(*self, pending, *answer->result);
            const auto& data = answer->result->Data;
            // Without an order number from the server there is nothing to query, so the purchase
            // stays for a later attempt.
            if (self && !handled && data && !data->order_no.empty()) {
                auto queried = std::make_shared<bool>(false);
                co_await QueryAfterUnpaid(alive, runner, pending, data->order_no, queried);
                handled = *queried;
            }
            finish(handled);
            co_return;
        }
        engine::log::info(
            "OrderRecoveryService: submitting pending purchase. orderNo={} productId={} purchaseToken={} "
            "orderId={}",
            pending.orderNo, pending.productId, OrderRecoveryService::GetTokenPrefix(pending.purchaseToken),
            pending.orderId);
        auto answer = std::make_shared<Pending<RechargeSubmitResponseData>>();
        RechargeSubmitRequest request{pending.orderNo, pending.productId, pending.purchaseToken,
                                      pending.orderId};
        self->gameServerApi->SubmitRechargePurchase(
            runner, request,
            [answer](const ServiceResult<RechargeSubmitResponseData>& r) { answer->result = r; });
        auto wait = engine::WaitUntil::owning([answer] { return answer->result.has_value(); });
        co_await wait;
        self = get(alive);
        bool handled = self && HandleSubmitResult(*self, pending, *answer->result);
        if (self && !handled) {
            auto queried = std::make_shared<bool>(false);
            co_await QueryAfterUnpaid(alive, runner, pending, pending.orderNo, queried);
            handled = *queried;
        }
        finish(handled);
    }

    // A paid query answer for an order: granted through the ledger like any other "paid". True when
    // it was paid (granted or not).
    static bool HandleQueryResult(OrderRecoveryService& self, const std::string& productKey,
                                  const std::string& productId, std::int32_t rechargeType,
                                  std::int32_t slotId, const std::string& purchaseToken,
                                  const std::string& orderNo,
                                  const ServiceResult<RechargeQueryResponseData>& result) {
        // Unlike an unpaid submit or recover, this changes nothing in the cache, not even the
        // retry count.
        if (!(result.Success && result.Data && OrderRecoveryService::IsPaidStatus(result.Data->status))) {
            engine::log::warning(
                "OrderRecoveryService: created order query did not resolve order. orderNo={} "
                "statusCode={} "
                "error={} rawBody={}",
                orderNo, result.StatusCode, orEmpty(result.ErrorMessage), orEmpty(result.RawBody));
            return false;
        }
        const nlohmann::json reward = result.Data->reward;
        const auto bag = self.BuildMergedReward(productKey, productId, rechargeType, slotId, &reward);
        // purchaseToken is empty when a created order is queried by itself; the ledger then gets
        // just the order number.
        const auto outcome = self.GrantPaidPurchase(bag, purchaseToken, orderNo);
        const bool applied = outcome == OrderRecoveryService::GrantOutcome::Granted;
        engine::log::info(
            "OrderRecoveryService: created order query returned paid. orderNo={} verified={} "
            "rewardApplied={}",
            orderNo, result.Data->verified ? "True" : "False", applied ? "True" : "False");
        if (applied && self.rewardAppliedSaveAction)
            self.rewardAppliedSaveAction("recovered_created_order_reward");
        if (outcome == OrderRecoveryService::GrantOutcome::NotApplied)
            engine::log::error(
                "OrderRecoveryService: created order query returned paid but reward application "
                "failed. "
                "orderNo={} rawBody={}",
                orderNo, orEmpty(result.RawBody));
        return true;
    }

    // After a submit or recover answered with anything but "paid": the order's own status. A server
    // that answers "paid" once per token may have given that answer to a call whose answer was lost.
    static engine::Routine QueryAfterUnpaid(Alive alive, engine::Component* runner,
                                            CachedPendingPurchase pending, std::string orderNo,
                                            std::shared_ptr<bool> out) {
        OrderRecoveryService* self = get(alive);
        if (!self || !self->gameServerApi || orderNo.empty())
            co_return;
        engine::log::info(
            "OrderRecoveryService: querying order after an unpaid answer. orderNo={} productId={} "
            "purchaseToken={}",
            orderNo, pending.productId, OrderRecoveryService::GetTokenPrefix(pending.purchaseToken));
        auto answer = std::make_shared<Pending<RechargeQueryResponseData>>();
        self->gameServerApi->QueryRechargeOrder(
            runner, orderNo,
            [answer](const ServiceResult<RechargeQueryResponseData>& r) { answer->result = r; });
        auto wait = engine::WaitUntil::owning([answer] { return answer->result.has_value(); });
        co_await wait;
        self = get(alive);
        if (!self)
            co_return;
        *out = HandleQueryResult(*self, pending.productKey, pending.productId, pending.rechargeType,
                                 pending.slotId, pending.purchaseToken, orderNo, *answer->result);
    }

    // Looks the purchase up again before each attempt, so one that was completed elsewhere ends
    // the sequence. The first attempt runs at once and the delay comes before each further one: n
    // attempts have n - 1 delays.
    static engine::Routine RetrySequence(Alive alive, engine::Component* runner, std::string orderNo,
                                         std::string purchaseToken) {
        for (int attempt = 1; attempt <= OrderRecoveryService::RetryAttempts; ++attempt) {
            if (attempt > 1)
                co_await engine::WaitForSeconds{OrderRecoveryService::RetryDelaySeconds};
            OrderRecoveryService* self = get(alive);
            if (!self)
                co_return;
            const auto pending = self->FindPendingPurchase(orderNo, purchaseToken);
            if (!pending) {
                engine::log::warning(
                    "OrderRecoveryService: retry sequence stopped because pending purchase was not found. "
                    "orderNo={} "
                    "purchaseToken={} attempt={}",
                    orderNo, OrderRecoveryService::GetTokenPrefix(purchaseToken), attempt);
                co_return;
            }
            engine::log::info(
                "OrderRecoveryService: retry attempt started. attempt={} orderNo={} productId={} "
                "purchaseToken={}",
                attempt, orderNo, pending->productId, OrderRecoveryService::GetTokenPrefix(purchaseToken));
            auto out = std::make_shared<OrderRecoveryService::Outcome>();
            co_await SubmitOrRecover(alive, runner, *pending, out);
            if (out->success) {
                engine::log::info(
                    "OrderRecoveryService: retry attempt finished successfully. attempt={} orderNo={} "
                    "purchaseToken={}",
                    attempt, orderNo, OrderRecoveryService::GetTokenPrefix(purchaseToken));
                co_return;
            }
        }
        engine::log::warning("OrderRecoveryService: retry sequence exhausted. orderNo={} purchaseToken={}",
                             orderNo, OrderRecoveryService::GetTokenPrefix(purchaseToken));
        // Running out of attempts drops nothing: the purchase stays cached and passes to the
        // background loop.
        if (OrderRecoveryService* self = get(alive))
            self->KeepRetrying(runner);
    }

    // Shared with the billing callback, which may answer after the wait below has given up; the
    // late list is then stored here and not used.
    struct RestoreAnswer {
        bool done = false;
        std::vector<PlatformPurchaseRecord> purchases;
    };

    // Restored purchases are put into the cache first, so the pass that follows already submits
    // them. Billing that is missing, not ready or too slow does not stop the rest, and onCompleted
    // runs after the pass either way, even when the service is gone by then.
    static engine::Routine RecoverRoutine(Alive alive, engine::Component* runner, IPlatformBilling* billing,
                                          std::function<void()> onCompleted) {
        OrderRecoveryService* self = get(alive);
        if (self) {
            const CachedOrderStore initial = self->LoadStore();
            const bool billingReady = billing && billing->IsReady();
            engine::log::info(
                "OrderRecoveryService: startup recovery begin. createdOrderCount={} pendingCount={} "
                "billingReady={}",
                initial.createdOrders.size(), initial.pendingPurchases.size(),
                billingReady ? "True" : "False");
            if (billingReady) {
                auto answer = std::make_shared<RestoreAnswer>();
                billing->RestorePurchases(runner, [answer](const std::vector<PlatformPurchaseRecord>& list) {
                    answer->purchases = list;
                    answer->done = true;
                });
                engine::World* world = engine::World::current();
                // Measured in unscaled time, so a changed time scale does not stretch the wait.
                // Without a world there is no clock to wait by, and the loop is skipped.
                const double until =
                    (world ? world->time().unscaledTime : 0.0) + OrderRecoveryService::RestoreWaitSeconds;
                while (!answer->done && world && world->time().unscaledTime < until)
                    co_await engine::NextFrame{};
                if (!answer->done)
                    engine::log::warning(
                        "OrderRecoveryService: restore purchases did not answer in time; continuing without "
                        "it.");
                engine::log::info("OrderRecoveryService: restore purchases completed. restoredCount={}",
                                  answer->purchases.size());
                self = get(alive);
                if (self) {
                    // Loaded anew, because initial may be out of date after the wait. After a
                    // time-out the purchase list is empty, so nothing is added or saved.
                    CachedOrderStore store = self->LoadStore();
                    if (self->PromoteRestoredPurchases(store, answer->purchases) > 0)
                        self->SaveStore(store);
                }
            }
        }
        {
            engine::Routine pass = PassRoutine(alive, runner);
            co_await std::move(pass);
        }
        if (onCompleted)
            onCompleted();
        // What the pass left unfinished goes to the background loop, which does not start when
        // nothing is left.
        if (OrderRecoveryService* service = get(alive))
            service->KeepRetrying(runner);
    }

    // Every cached purchase submitted (or recovered) again, then every cached order left queried.
    static engine::Routine PassRoutine(Alive alive, engine::Component* runner) {
        // Pending pass.
        OrderRecoveryService* self = get(alive);
        if (self) {
            const CachedOrderStore store = self->LoadStore();
            // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
            const std::shared_ptr<OrderRecoveryService::Outcome> noOutcome;
            for (const CachedPendingPurchase& pending : store.pendingPurchases) {
                if (!get(alive))
                    break;
                co_await SubmitOrRecover(alive, runner, pending, noOutcome);
            }
        }
        // Query pass, over what the pending pass left.
        self = get(alive);
        if (self && self->gameServerApi) {
            // Loaded again after the pending pass: a purchase granted there has removed its order
            // from the cache, and the older copy would query it once more.
            const CachedOrderStore store = self->LoadStore();
            for (const CachedCreatedOrder& order : store.createdOrders) {
                self = get(alive);
                if (!self)
                    break;
                if (!self->BelongsToCurrentAccount(order.accountId))
                    continue;
                // A granted order left in the cache is cleared without asking the server. The
                // token is unknown here, so just the number is looked up.
                if (self->IsGranted("", order.orderNo)) {
                    self->MarkOrderCompleted(order.orderNo);
                    continue;
                }
                engine::log::info(
                    "OrderRecoveryService: querying created order status. orderNo={} productId={}",
                    order.orderNo, order.productId);
                auto answer = std::make_shared<Pending<RechargeQueryResponseData>>();
                self->gameServerApi->QueryRechargeOrder(
                    runner, order.orderNo,
                    [answer](const ServiceResult<RechargeQueryResponseData>& r) { answer->result = r; });
                auto wait = engine::WaitUntil::owning([answer] { return answer->result.has_value(); });
                co_await wait;
                self = get(alive);
                if (!self)
                    break;
                // An order that is not paid stays cached and is queried again in the next pass.
                HandleQueryResult(*self, order.productKey, order.productId, order.rechargeType, order.slotId,
                                  "", order.orderNo, *answer->result);
            }
        }
    }

    // While purchases of this account stay unfinished: a pass after each back-off, or at once when
    // woken (the game came back from a pause). Ends when nothing is left.
    static engine::Routine BackgroundRetry(Alive alive, engine::Component* runner) {
        double delay = OrderRecoveryService::RetryBackoffSeconds;
        for (;;) {
            OrderRecoveryService* self = get(alive);
            if (!self)
                co_return;
            if (!self->HasUnfinishedPurchases()) {
                // Clears the handle as the loop ends; KeepRetrying and RetryNow ask it whether a
                // loop is running.
                self->backgroundRetry_ = {};
                co_return;
            }
            engine::World* world = engine::World::current();
            const double until = (world ? world->time().unscaledTime : 0.0) + delay;
            // Also ends when the service or the world is gone, so the routine does not wait
            // forever; the check after the wait deals with a lost service.
            auto wait = engine::WaitUntil::owning([alive, until] {
                OrderRecoveryService* s = get(alive);
                engine::World* w = engine::World::current();
                return !s || s->retryWake_ || !w || w->time().unscaledTime >= until;
            });
            co_await wait;
            self = get(alive);
            if (!self)
                co_return;
            const bool woken = self->retryWake_;
            // Reset after the wait, not before it, so a RetryNow that arrives during a pass cuts
            // the next wait short.
            self->retryWake_ = false;
            engine::log::info(
                "OrderRecoveryService: retrying unfinished purchases. reason={} delaySeconds={}",
                woken ? "resume" : "backoff", delay);
            {
                engine::Routine pass = PassRoutine(alive, runner);
                co_await std::move(pass);
            }
            // Only waits that ran out lengthen the delay: starting from b, they last b, 2b, 4b and
            // so on up to RetryBackoffMaxSeconds. A wake keeps the present delay.
            if (!woken)
                delay = std::min(delay * 2.0, OrderRecoveryService::RetryBackoffMaxSeconds);
        }
    }

    // Takes tokens rather than entries and looks each one up at its turn, so a purchase completed
    // meanwhile, or one not promoted because it was already granted, is skipped.
    static engine::Routine SubmitEach(Alive alive, engine::Component* runner,
                                      std::vector<std::string> tokens) {
        for (const std::string& token : tokens) {
            OrderRecoveryService* self = get(alive);
            if (!self)
                co_return;
            const std::shared_ptr<OrderRecoveryService::Outcome> noOutcome;
            if (const auto pending = self->FindPendingPurchase("", token))
                co_await SubmitOrRecover(alive, runner, *pending, noOutcome);
        }
    }
};

// Starts one attempt on runner. When the routine could not start, done is still set, so a caller
// that polls out does not wait forever; success then keeps the value it had.
void OrderRecoveryService::SubmitOrRecoverPendingPurchase(engine::Component* runner,
                                                          const CachedPendingPurchase& pending,
                                                          std::shared_ptr<Outcome> out) {
    if (!runner || !runner->startRoutine(OrderRecoveryRoutines::SubmitOrRecover(alive, runner, pending, out))
                        .running()) {
        if (out && !out->done)
            out->done = true;
    }
}

void OrderRecoveryService::ScheduleRetry(engine::Component* runner, const std::string& orderNo,
                                         const std::string& purchaseToken) {
    if (!runner)
        return;
    runner->startRoutine(OrderRecoveryRoutines::RetrySequence(alive, runner, orderNo, purchaseToken));
}

// onCompleted is reported by the routine, or here when there is no runner or the routine did not
// run. The shared done flag tells that last case from a routine that already finished inside
// startRoutine, so the callback does not run twice.
void OrderRecoveryService::RecoverStartup(engine::Component* runner, IPlatformBilling* billing,
                                          std::function<void()> onCompleted) {
    if (!runner) {
        if (onCompleted)
            onCompleted();
        return;
    }
    auto done = std::make_shared<bool>(false);
    auto wrapped = [done, onCompleted]() {
        *done = true;
        if (onCompleted)
            onCompleted();
    };
    const engine::RoutineHandle handle =
        runner->startRoutine(OrderRecoveryRoutines::RecoverRoutine(alive, runner, billing, wrapped));
    // A host that cannot run routines still answers: recovery never fails as a whole.
    if (!handle.running() && !*done)
        wrapped();
}

// The purchases are saved to the cache before the submits start, both because SubmitEach finds
// them there by token and so that they are kept when no runner is given.
void OrderRecoveryService::HandleUnclaimedPurchases(engine::Component* runner,
                                                    const std::vector<PlatformPurchaseRecord>& purchases) {
    CachedOrderStore store = LoadStore();
    if (PromoteRestoredPurchases(store, purchases) > 0)
        SaveStore(store);
    std::vector<std::string> tokens;
    for (const auto& p : purchases)
        if (!p.PurchaseToken.empty())
            tokens.push_back(p.PurchaseToken);
    if (runner && !tokens.empty())
        runner->startRoutine(OrderRecoveryRoutines::SubmitEach(alive, runner, tokens));
}

// Decides how long the background loop lives. Created orders do not count, nor do purchases of
// another account, which would keep it running with nothing it may submit.
bool OrderRecoveryService::HasUnfinishedPurchases() const {
    const CachedOrderStore store = LoadStore();
    return std::any_of(store.pendingPurchases.begin(), store.pendingPurchases.end(), [&](const auto& p) {
        return !p.purchaseToken.empty() && BelongsToCurrentAccount(p.accountId);
    });
}

// A second loop would submit the same purchases in parallel, so none is started while one is
// running. The wake flag is cleared so that the new loop begins with a full wait.
void OrderRecoveryService::KeepRetrying(engine::Component* runner) {
    if (!runner || backgroundRetry_.running() || !HasUnfinishedPurchases())
        return;
    retryWake_ = false;
    backgroundRetry_ = runner->startRoutine(OrderRecoveryRoutines::BackgroundRetry(alive, runner));
}

// Starting comes before waking, because KeepRetrying clears the flag when it starts a loop. A new
// loop thus skips its first back-off, and one in the middle of a pass runs another right after it
// if purchases remain.
void OrderRecoveryService::RetryNow(engine::Component* runner) {
    KeepRetrying(runner);
    // Only a waiting loop is woken; with nothing left there is nothing to wake.
    retryWake_ = backgroundRetry_.running();
}

}  // namespace online
