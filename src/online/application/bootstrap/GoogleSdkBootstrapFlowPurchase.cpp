// The flow's purchase operations: a valid session, a server order (cached), the store purchase with

#include "online/server/GameServerLog.h"
// the order number as its account tag, the purchase cached and submitted, and on "paid" the grant,
// the cloud save and the celebration. A step that does not finish leaves cached state that order
// recovery finishes later; the client never completes a purchase with the store itself.
//
// Every wait is bounded. The store's answer is waited for PurchaseFlowHooks::PurchaseAnswerWaitSeconds; when
// it does not come the flow ends with the recovery-pending tip, and an answer arriving later is cached and
// submitted like any other.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/application/purchase/PurchaseFlowHooks.h"
#include "online/billing/GooglePlayBillingBridge.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/server/GameServerApi.h"
#include "online/server/JwtSession.h"
#include "online/ui/TopLayerView.h"

namespace online {

namespace {

// Slot shared between a routine and the callback it hands out: the callback fills it, the routine
// reads it after its wait. It is held by shared_ptr, so a callback that runs after the routine has
// finished still writes to live memory. An empty value means the callback has not run. Where T is
// itself an optional there are two levels: the outer one says whether the callback ran, the inner
// one whether it brought a result.
template <class T>
struct Answer {
    std::optional<T> value;
};

// Keeps an empty text visible in a log line: "" becomes "<empty>", anything else is copied
// unchanged.
std::string Field(std::string_view s) {
    return s.empty() ? std::string("<empty>") : std::string(s);
}

const char* Flag(bool b) {
    return b ? "True" : "False";
}

// State shared by PurchaseRoutine and the store's callback. The flags decide who handles the
// answer: while abandoned is false the callback leaves the result here for the routine, afterwards
// the callback deals with it itself.
struct PurchaseWait {
    bool done = false;
    // The flow stopped waiting; a later answer goes to order recovery.
    bool abandoned = false;
    // Holds the store's answer once done is true; before that it is just a default value.
    PlatformPurchaseResult result;
};

// Takes the overlay down when a purchase routine ends without reaching one of its own ends (its host
// deactivated or destroyed), so the player is never left behind it.
struct OverlayGuard {
    // Cleared by endFlow, which hides the overlay itself. It is still true when the routine's
    // frame is destroyed at one of its waits, and then the destructor does the hiding.
    bool armed = true;
    ~OverlayGuard() {
        if (armed)
            PaymentWaitingOverlay::Hide();
    }
};

}  // namespace

// Builds the store side and the recovery service. The server API, reward service and session are
// handed over as raw pointers read at this moment, so they must be created before this call, and
// replacing one later would leave the recovery service with the old pointer.
void GoogleSdkBootstrapFlow::CreateCommerceServices() {
    billing = PurchaseFlowHooks::billing ? PurchaseFlowHooks::billing(config)
                                         : std::make_shared<GooglePlayBillingBridge>(&config);
    engine::Preferences* preferences = world().services().find<engine::Preferences>();
    // Copied so that the reward callback below shares ownership of the resolver and does not have
    // to reach it through the flow.
    std::shared_ptr<IPurchaseRewardResolver> resolver = purchaseRewardResolver;
    const RewardService* rewards = rewardService.get();
    orderRecoveryService = std::make_shared<OrderRecoveryService>(
        gameServerApi.get(), rewards,
        [resolver, rewards](const RechargeProductDefinition* definition, const nlohmann::json* serverReward) {
            // The same choice as in PurchaseRoutine: the resolver goes first, the plain reward
            // service is the fallback, and with neither the result is empty. Keep both places
            // alike, or a recovered order could give a different reward from a direct one.
            if (resolver)
                return resolver->BuildMergedReward(definition, serverReward);
            return rewards ? rewards->BuildRewardData(serverReward) : std::optional<RewardGrantData>();
        },
        [this](std::string_view reason) { SaveCloudSaveNow(reason); }, preferences, jwtSession.get());
    // The handler exists on the concrete bridge, not on the general billing type. When the hook
    // supplies another implementation the cast gives null and no handler is set.
    if (auto* bridge = dynamic_cast<GooglePlayBillingBridge*>(billing.get())) {
        // Weak, so that the handler stored in the bridge does not keep the recovery service alive;
        // once the service is gone the handler does nothing.
        std::weak_ptr<OrderRecoveryService> recovery = orderRecoveryService;
        bridge->SetUnclaimedPurchasesHandler(
            [this, recovery](const std::vector<PlatformPurchaseRecord>& purchases) {
                if (auto service = recovery.lock())
                    service->HandleUnclaimedPurchases(this, purchases);
            });
    }
}

// True means the initialisation was started, not that it succeeded; that comes through done. On
// false, done is dropped without being called, so the caller must go on by itself.
bool GoogleSdkBootstrapFlow::StartBillingInitialize(std::function<void(bool, const std::string&)> done) {
    if (!billing)
        return false;
    billing->Initialize(this, RechargeProductCatalog::Instance().AllProducts(), std::move(done));
    return true;
}

// Follows the same contract as StartBillingInitialize: on false, done is never called. Billing may
// be absent here and is then passed on as null.
bool GoogleSdkBootstrapFlow::StartOrderRecovery(std::function<void()> done) {
    if (!orderRecoveryService)
        return false;
    orderRecoveryService->RecoverStartup(this, billing.get(), std::move(done));
    return true;
}

// An empty string stands for "no price known": no definition, no billing or no product id. Callers
// need their own text for that case.
std::string GoogleSdkBootstrapFlow::GetLocalizedPrice(const RechargeProductDefinition* definition) const {
    if (!definition || !billing || definition->ProductIdOrEmpty().empty())
        return "";
    return billing->GetLocalizedPrice(definition->ProductIdOrEmpty());
}

// The definition is copied into the routine, so the caller's pointer has to be valid just for the
// length of this call.
void GoogleSdkBootstrapFlow::StartPurchase(const RechargeProductDefinition* definition,
                                           std::function<void()> legacyGrantAction) {
    if (!definition)
        return;
    // A second request is dropped, not queued. The flag is set by BeginPurchaseFlowUi and cleared
    // by EndPurchaseFlowUi.
    if (purchaseFlowRunning) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: purchase ignored because another flow is already running. productId={}",
            definition->ProductIdOrEmpty());
        return;
    }
    startRoutine(PurchaseRoutine(*definition, std::move(legacyGrantAction)));
}

// Parameters are taken by value because the routine outlives the call that started it. Once
// BeginPurchaseFlowUi has run, each return goes through endFlow; a new return must do so too, or
// purchaseFlowRunning stays set and StartPurchase ignores later purchases.
engine::Routine GoogleSdkBootstrapFlow::PurchaseRoutine(RechargeProductDefinition definition,
                                                        std::function<void()> legacyGrantAction) {
    (void)legacyGrantAction;
    const std::string productId = definition.ProductIdOrEmpty();
    // Leaves before the overlay is shown and the running flag is set, so there is nothing to undo.
    if (productId.empty())
        co_return;
    engine::log::info(
        "GoogleSdkBootstrapFlow: purchase flow started. key={} productId={} rechargeType={} slotId={}",
        definition.KeyOrEmpty(), productId, RechargeTypeName(definition.RechargeType), definition.SlotId);
    BeginPurchaseFlowUi();
    OverlayGuard guard;
    // Common end of the routine. The guard is disarmed first because EndPurchaseFlowUi already
    // hides the overlay; the tip comes last, when the overlay is down. A null tip ends the flow
    // silently.
    auto endFlow = [this, &guard](void (*tip)()) {
        guard.armed = false;
        EndPurchaseFlowUi();
        if (tip)
            tip();
    };

    auto ready = std::make_shared<Answer<bool>>();
    // Callbacks handed to a routine that is awaited are named first: GCC 12 destroys a closure that
    // is a temporary of a co_await expression twice.
    BoolCallback onReady = [ready](bool ok) { ready->value = ok; };
    co_await EnsureJwtSessionReadyRoutine(true, onReady, false);
    // An empty slot counts as a failure, the same as an answer of false.
    if (!ready->value.value_or(false)) {
        engine::log::warning("GoogleSdkBootstrapFlow: payment requires a valid Google session.");
        endFlow(&ShowPaymentStartFailedTip);
        co_return;
    }
    if (!billing || !orderRecoveryService) {
        engine::log::warning("GoogleSdkBootstrapFlow: Google Play Billing bridge is unavailable.");
        endFlow(&ShowPaymentStartFailedTip);
        co_return;
    }
    // Not a reason to stop: the purchase goes on and the product is queried on demand.
    if (!billing->IsReady())
        engine::log::warning(
            "GoogleSdkBootstrapFlow: billing is not preloaded yet, continuing with on-demand product query. "
            "productId={}",
            productId);

    using CreateResult = ServiceResult<RechargeCreateResponseData>;
    auto created = std::make_shared<Answer<std::optional<CreateResult>>>();
    std::function<void(const std::optional<CreateResult>&)> onCreated =
        [created](const std::optional<CreateResult>& r) { created->value = r; };
    co_await CreateRechargeOrderWithRetry(definition, onCreated);
    // Folds both levels into one: "the callback never ran" and "it ran without a result" both
    // become nullopt.
    const std::optional<CreateResult> createResult = created->value ? *created->value : std::nullopt;
    // The order number ties together the store purchase, the cached record and the submit, so a
    // successful answer without one is treated as a failure. A logged statusCode of 0 stands for
    // no result at all.
    if (!createResult || !createResult->Success || !createResult->Data ||
        createResult->Data->order_no.empty()) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: create recharge order failed. productId={} statusCode={} error={} "
            "rawBody={}",
            productId, createResult ? createResult->StatusCode : 0,
            Field(createResult ? createResult->ErrorMessage : ""),
            Field(createResult ? createResult->RawBody : ""));
        endFlow(&ShowPaymentStartFailedTip);
        co_return;
    }
    const std::string orderNo = createResult->Data->order_no;
    engine::log::info("GoogleSdkBootstrapFlow: recharge order created. key={} productId={} orderNo={}",
                      definition.KeyOrEmpty(), productId, orderNo);
    // Recorded before the store is opened, so the order is already known to recovery if this
    // routine never gets past the store's screen.
    orderRecoveryService->RecordCreatedOrder(definition, orderNo);

    auto wait = std::make_shared<PurchaseWait>();
    {
        std::weak_ptr<OrderRecoveryService> recovery = orderRecoveryService;
        // The callback can run after this routine's frame is gone, so it owns copies of the order
        // number and the definition; the &definition inside it points to the lambda's own copy.
        billing->Purchase(this, &definition, orderNo,
                          [wait, recovery, definition, orderNo, this](const PlatformPurchaseResult& result) {
                              if (!wait->abandoned) {
                                  wait->result = result;
                                  wait->done = true;
                                  return;
                              }
                              // Nobody waits any more: a bought purchase is cached and submitted now.
                              auto service = recovery.lock();
                              // Without a success and a token there is nothing to submit, so a
                              // late failure or cancellation is dropped silently.
                              if (!service || !result.Success || result.Purchase.PurchaseToken.empty())
                                  return;
                              engine::log::warning(
                                  "GoogleSdkBootstrapFlow: platform purchase answered after the wait ended; "
                                  "handing it to recovery. orderNo={} productId={}",
                                  orderNo, result.Purchase.ProductId);
                              service->RecordPendingPurchase(orderNo, &definition, result.Purchase);
                              service->ScheduleRetry(this, orderNo, result.Purchase.PurchaseToken);
                          });
    }
    {
        // A fixed point in time, computed once: if Now() is 100 and the limit were 30 seconds, the
        // wait ends at 130 or at the answer, whichever comes first.
        const double deadline = Now() + PurchaseFlowHooks::PurchaseAnswerWaitSeconds;
        auto until =
            engine::WaitUntil::owning([wait, this, deadline] { return wait->done || Now() >= deadline; });
        co_await until;
    }
    // The flag decides here, not the clock: an answer that arrived just as the deadline passed
    // still goes on as a normal purchase.
    if (!wait->done) {
        // Set with no suspension since the check of done. From here on the callback caches and
        // submits the answer itself, as nobody reads the result any more.
        wait->abandoned = true;
        engine::log::warning(
            "GoogleSdkBootstrapFlow: platform purchase did not answer in time; recovery will finish the "
            "order. "
            "orderNo={} productId={}",
            orderNo, productId);
        endFlow(&ShowPaymentRecoveryPendingTip);
        co_return;
    }
    const PlatformPurchaseResult purchaseResult = wait->result;
    // A success without a token is refused as well, because the token is what the submit sends to
    // the server.
    if (!purchaseResult.Success || purchaseResult.Purchase.PurchaseToken.empty()) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: platform purchase failed. productId={} userCancelled={} error={}",
            productId, Flag(purchaseResult.UserCancelled), Field(purchaseResult.ErrorMessage));
        endFlow(purchaseResult.UserCancelled ? &ShowPaymentCanceledTip : &ShowPaymentStartFailedTip);
        co_return;
    }
    // One read-only record, shared by both submit attempts and by the steps after them, so it
    // stays alive across the waits.
    auto purchase = std::make_shared<const PlatformPurchaseRecord>(purchaseResult.Purchase);
    engine::log::info(
        "GoogleSdkBootstrapFlow: platform purchase completed. orderNo={} productId={} purchaseState={} "
        "orderId={} "
        "purchaseToken={} obfuscatedAccountId={}",
        orderNo, purchase->ProductId, purchase->PurchaseState, purchase->OrderId,
        GetTokenPrefix(purchase->PurchaseToken), purchase->ObfuscatedAccountId);
    // Must come before the submit: if the submit is cut short or its answer is lost, the purchase
    // and its order number are already on record.
    orderRecoveryService->RecordPendingPurchase(orderNo, &definition, *purchase);

    using SubmitResult = ServiceResult<RechargeSubmitResponseData>;
    auto submitted = std::make_shared<Answer<std::optional<SubmitResult>>>();
    std::function<void(const std::optional<SubmitResult>&)> onSubmitted =
        [submitted](const std::optional<SubmitResult>& r) { submitted->value = r; };
    co_await SubmitRechargePurchaseWithRetry(orderNo, purchase, onSubmitted);
    const std::optional<SubmitResult> submitResult = submitted->value ? *submitted->value : std::nullopt;
    // A successful request is not enough: the answer must carry data whose status counts as paid.
    // Any other status leaves paid false and leads to the query below.
    bool paid = submitResult && submitResult->Success && submitResult->Data &&
                OrderRecoveryService::IsPaidStatus(submitResult->Data->status);
    // Stays a JSON null until the server has said "paid", either here or in the order query below.
    nlohmann::json serverReward = paid ? nlohmann::json(submitResult->Data->reward) : nlohmann::json();
    bool verified = paid && submitResult->Data->verified;
    // Also reached when the submit brought no answer at all. Example: the submit times out,
    // submitResult is empty, the query reports the order as paid, and the flow goes on to the
    // grant with the queried reward.
    if (!paid && CanUseOnlineFeatures()) {
        // The server answers "paid" once per purchase; an answer lost on the way is learnt from the
        // order itself.
        using QueryResult = ServiceResult<RechargeQueryResponseData>;
        auto queried = std::make_shared<Answer<QueryResult>>();
        gameServerApi->QueryRechargeOrder(this, orderNo,
                                          [queried](const QueryResult& r) { queried->value = r; });
        {
            auto answered = ServerAnswerWait([queried] { return queried->value.has_value(); });
            co_await answered;
        }
        // A query that fails, gets no answer or reports another status changes nothing: paid stays
        // false and the order goes to recovery.
        if (queried->value && queried->value->Success && queried->value->Data &&
            OrderRecoveryService::IsPaidStatus(queried->value->Data->status)) {
            engine::log::info(
                "GoogleSdkBootstrapFlow: the submit's answer was not paid but the order is. orderNo={} "
                "productId={}",
                orderNo, purchase->ProductId);
            paid = true;
            serverReward = nlohmann::json(queried->value->Data->reward);
            verified = queried->value->Data->verified;
        }
    }
    if (!paid) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: recharge submit did not complete payment. orderNo={} productId={} "
            "statusCode={} "
            "error={} rawBody={}",
            orderNo, purchase->ProductId, submitResult ? submitResult->StatusCode : 0,
            Field(submitResult ? submitResult->ErrorMessage : ""),
            Field(submitResult ? submitResult->RawBody : ""));
        // The store has already completed the purchase, so the order is handed on for another try
        // and the player sees a pending tip, not a failure.
        orderRecoveryService->ScheduleRetry(this, orderNo, purchase->PurchaseToken);
        endFlow(&ShowPaymentRecoveryPendingTip);
        co_return;
    }

    // Stays empty when neither a resolver nor a reward service is present; GrantPaidPurchase is
    // still called and its outcome decides what follows.
    std::optional<RewardGrantData> reward;
    if (purchaseRewardResolver)
        reward = purchaseRewardResolver->BuildMergedReward(&definition, &serverReward);
    else if (rewardService)
        reward = rewardService->BuildRewardData(&serverReward);
    // Granting goes through the recovery service because recovery may meet the same purchase. The
    // token and order number identify it, and AlreadyGranted keeps the reward from being given
    // twice.
    const auto outcome = orderRecoveryService->GrantPaidPurchase(reward, purchase->PurchaseToken, orderNo);
    const bool applied = outcome == OrderRecoveryService::GrantOutcome::Granted;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge submit paid. orderNo={} productId={} verified={} rewardApplied={}",
        orderNo, purchase->ProductId, Flag(verified), Flag(applied));
    switch (outcome) {
        case OrderRecoveryService::GrantOutcome::Granted:
            // Saved after the grant, so that the save is requested with the reward already in
            // place.
            SaveCloudSaveNow("purchase_completed");
            endFlow(nullptr);
            // Called after endFlow: the overlay is down and purchaseFlowRunning is false, so the
            // hook is free to open a screen or let another purchase start.
            if (PurchaseFlowHooks::purchaseSucceeded)
                PurchaseFlowHooks::purchaseSucceeded(definition);
            co_return;
        case OrderRecoveryService::GrantOutcome::AlreadyGranted:
            // Granted earlier (recovery met the same purchase first): nothing more to give.
            endFlow(nullptr);
            co_return;
        // The one outcome that leaves the switch: paid, but the reward was not put in place.
        case OrderRecoveryService::GrantOutcome::NotApplied:
            break;
    }
    engine::log::error(
        "GoogleSdkBootstrapFlow: recharge submit returned paid but reward application failed. orderNo={} "
        "productId={} rawBody={}",
        orderNo, purchase->ProductId, Field(submitResult ? submitResult->RawBody : ""));
    orderRecoveryService->ScheduleRetry(this, orderNo, purchase->PurchaseToken);
    endFlow(&ShowPaymentRewardPendingTip);
}

// Makes at most two attempts and reports once, at the end. A 401 followed by a renewed session
// gives a second request, whose result replaces the first; a second 401 is reported as it is, with
// no third try.
engine::Routine GoogleSdkBootstrapFlow::CreateRechargeOrderWithRetry(
    RechargeProductDefinition definition,
    std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback) {
    using Result = std::optional<ServiceResult<RechargeCreateResponseData>>;
    auto first = std::make_shared<Answer<Result>>();
    std::function<void(const Result&)> onFirst = [first](const Result& r) { first->value = r; };
    co_await CreateRechargeOrder(definition, onFirst);
    Result result = first->value ? *first->value : std::nullopt;
    // Other failures, and a request without an answer, are passed on without a retry.
    if (result && result->StatusCode == 401) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: create recharge order hit 401, trying to refresh auth. productId={}",
            definition.ProductIdOrEmpty());
        auto renewed = std::make_shared<Answer<bool>>();
        BoolCallback onRenewed = [renewed](bool ok) { renewed->value = ok; };
        co_await EnsureJwtSessionReadyRoutine(true, onRenewed, false);
        // If the session cannot be renewed, the first 401 result is kept, so the caller can still
        // log its status code and error.
        if (renewed->value.value_or(false)) {
            auto second = std::make_shared<Answer<Result>>();
            std::function<void(const Result&)> onSecond = [second](const Result& r) { second->value = r; };
            co_await CreateRechargeOrder(definition, onSecond);
            result = second->value ? *second->value : std::nullopt;
        }
    }
    callback(result);
}

// Turns the callback-style server call into something a routine can await: the callback fills the
// slot and the wait watches it. The result is nullopt when the wait ended without an answer.
engine::Routine GoogleSdkBootstrapFlow::CreateRechargeOrder(
    RechargeProductDefinition definition,
    std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback) {
    using Result = ServiceResult<RechargeCreateResponseData>;
    engine::log::info("GoogleSdkBootstrapFlow: requesting recharge order. key={} productId={}",
                      definition.KeyOrEmpty(), definition.ProductIdOrEmpty());
    RechargeCreateRequest request;
    request.product_id = definition.ProductIdOrEmpty();
    auto answer = std::make_shared<Answer<Result>>();
    gameServerApi->CreateRechargeOrder(this, request, [answer](const Result& r) { answer->value = r; });
    {
        auto wait = ServerAnswerWait([answer] { return answer->value.has_value(); });
        co_await wait;
    }
    // A copy taken once the wait is over; an answer that comes later changes the shared slot but
    // not what is reported here.
    const std::optional<Result> result = answer->value;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge order request completed. productId={} success={} statusCode={} "
        "orderNo={} "
        "error={}",
        definition.ProductIdOrEmpty(), Flag(result && result->Success), result ? result->StatusCode : 0,
        Field(result && result->Data ? result->Data->order_no : ""),
        Field(result ? result->ErrorMessage : ""));
    callback(result);
}

// Same pattern as CreateRechargeOrderWithRetry: one repeat after a 401 and a renewed session, then
// one report. Both attempts send the same order number and the same purchase record.
engine::Routine GoogleSdkBootstrapFlow::SubmitRechargePurchaseWithRetry(
    std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
    std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback) {
    using Result = std::optional<ServiceResult<RechargeSubmitResponseData>>;
    auto first = std::make_shared<Answer<Result>>();
    std::function<void(const Result&)> onFirst = [first](const Result& r) { first->value = r; };
    co_await SubmitRechargePurchase(orderNo, purchase, onFirst);
    Result result = first->value ? *first->value : std::nullopt;
    if (result && result->StatusCode == 401) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: submit recharge purchase hit 401, trying to refresh auth. orderNo={} "
            "productId={}",
            orderNo, purchase ? purchase->ProductId : std::string());
        auto renewed = std::make_shared<Answer<bool>>();
        BoolCallback onRenewed = [renewed](bool ok) { renewed->value = ok; };
        co_await EnsureJwtSessionReadyRoutine(true, onRenewed, false);
        if (renewed->value.value_or(false)) {
            auto second = std::make_shared<Answer<Result>>();
            std::function<void(const Result&)> onSecond = [second](const Result& r) { second->value = r; };
            co_await SubmitRechargePurchase(orderNo, purchase, onSecond);
            result = second->value ? *second->value : std::nullopt;
        }
    }
    callback(result);
}

engine::Routine GoogleSdkBootstrapFlow::SubmitRechargePurchase(
    std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
    std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback) {
    using Result = ServiceResult<RechargeSubmitResponseData>;
    // Reports at once without a request, so the awaiting caller still gets its callback.
    if (!purchase) {
        callback(std::nullopt);
        co_return;
    }
    engine::log::info(
        "GoogleSdkBootstrapFlow: submitting recharge purchase. orderNo={} productId={} orderId={} "
        "purchaseToken={}",
        orderNo, purchase->ProductId, purchase->OrderId, GetTokenPrefix(purchase->PurchaseToken));
    RechargeSubmitRequest request;
    request.order_no = orderNo;
    // Product and order id come from the store's record, not from the catalogue definition, so the
    // server is told what was actually bought.
    request.product_id = purchase->ProductId;
    request.purchase_token = purchase->PurchaseToken;
    request.order_id = purchase->OrderId;
    auto answer = std::make_shared<Answer<Result>>();
    gameServerApi->SubmitRechargePurchase(this, request, [answer](const Result& r) { answer->value = r; });
    {
        auto wait = ServerAnswerWait([answer] { return answer->value.has_value(); });
        co_await wait;
    }
    const std::optional<Result> result = answer->value;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge submit completed. orderNo={} productId={} success={} statusCode={} "
        "status={} verified={} error={}",
        orderNo, purchase->ProductId, Flag(result && result->Success), result ? result->StatusCode : 0,
        Field(result && result->Data ? result->Data->status : ""),
        Flag(result && result->Data && result->Data->verified), Field(result ? result->ErrorMessage : ""));
    callback(result);
}

// Sets the running flag together with the overlay; EndPurchaseFlowUi undoes both, so the two calls
// must stay paired.
void GoogleSdkBootstrapFlow::BeginPurchaseFlowUi() {
    purchaseFlowRunning = true;
    PaymentWaitingOverlay::Show(TextOr("payment_processing", "Processing payment. Please wait."));
}

void GoogleSdkBootstrapFlow::EndPurchaseFlowUi() {
    purchaseFlowRunning = false;
    PaymentWaitingOverlay::Hide();
}

// The tips are handed to endFlow as plain function pointers, so they must stay free of arguments
// and of the flow's state.
void GoogleSdkBootstrapFlow::ShowPaymentStartFailedTip() {
    TopLayerView::FloatingText("purchase_start_failed");
}

void GoogleSdkBootstrapFlow::ShowPaymentCanceledTip() {
    TopLayerView::FloatingTextRaw(TextOr("payment_canceled", "Payment canceled."));
}

// Used when the store did not answer in time and when the submit did not end in "paid". In both
// cases the outcome is still open, so the text does not speak of a failure.
void GoogleSdkBootstrapFlow::ShowPaymentRecoveryPendingTip() {
    TopLayerView::FloatingTextRaw(
        "Your payment is still being confirmed. Your coins will arrive on their own shortly.");
}

// Used after the server has said "paid" but the grant was not applied, which is why this text can
// state that the payment was received.
void GoogleSdkBootstrapFlow::ShowPaymentRewardPendingTip() {
    TopLayerView::FloatingTextRaw("Payment received! Your reward is on its way and will arrive shortly.");
}

// Gives log lines a fingerprint by which a purchase can be matched, so that the token itself is
// not written there.
std::string GoogleSdkBootstrapFlow::GetTokenPrefix(std::string_view token) {
    return GameServerLog::TokenFingerprint(token);
}

}  // namespace online
