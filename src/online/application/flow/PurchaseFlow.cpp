/*
 * Carries a purchase from the player's press to the granted reward: session, server order, store
 * purchase, submit to the server, grant, save. Each remote step leaves its answer in a shared
 * object that the purchase routine waits on with a time limit. From the moment an order exists it
 * is also recorded with the order recovery service, so an interrupted or unanswered step can be
 * finished there. The running flag and the waiting overlay go up together at the start, and the
 * exits after that take both down through one helper.
 */
#include "online/application/flow/PurchaseFlow.h"

#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/flow/Answer.h"
#include "online/application/flow/SignInFlow.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/billing/GooglePlayBillingBridge.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"
#include "online/server/JwtSession.h"
#include "online/ui/TopLayerView.h"

namespace online {

namespace {

std::string Field(std::string_view s) {
    return s.empty() ? std::string("<empty>") : std::string(s);
}

const char* Flag(bool b) {
    return b ? "True" : "False";
}

// Shared by the purchase routine and the store's callback, so it outlives whichever ends first.
// The callback sets `done` only while `abandoned` is false, and the routine sets `abandoned` only
// when `done` is false, so one side alone deals with the result.
struct PurchaseWait {
    bool done = false;
    // The flow stopped waiting; a later answer goes to order recovery.
    bool abandoned = false;
    // Meaningful only once `done` is set.
    PlatformPurchaseResult result;
};

// Takes the overlay down when a purchase routine ends without reaching one of its own ends (its host
// deactivated or destroyed), so the player is never left behind it.
struct OverlayGuard {
    // Cleared by a regular end of the flow, which hides the overlay itself; otherwise the
    // destructor of the routine's frame does it.
    bool armed = true;
    ~OverlayGuard() {
        if (armed)
            PaymentWaitingOverlay::Hide();
    }
};

}  // namespace

// Builds the collaborators in order of need: the reward resolver, the billing backend, then the
// recovery service, which uses the resolver and the reward service. An imported billing factory
// may answer none, so `billing` can stay null and is checked wherever it is used.
PurchaseFlow::PurchaseFlow(FlowContext& context, SignInFlow& signIn, const RewardService& rewards,
                           SaveNow saveNow)
    : context(context), signIn(signIn), rewards(rewards), saveNow(std::move(saveNow)) {
    const OnlineImports& imports = context.Imports();
    const GoogleSdkLocalConfig& config = context.Config();
    purchaseRewardResolver =
        imports.purchaseRewardResolver ? imports.purchaseRewardResolver(rewards) : nullptr;
    billing = imports.billing ? imports.billing(config) : std::make_shared<GooglePlayBillingBridge>(&config);
    engine::Preferences* preferences = context.Host().world().services().find<engine::Preferences>();
    std::shared_ptr<IPurchaseRewardResolver> resolver = purchaseRewardResolver;
    const RewardService* shared = &rewards;
    // Recovery builds rewards by the same rule as the purchase routine: the game's resolver when
    // there is one, otherwise the server's reward alone. Keep the two in step, or a recovered
    // purchase would grant something different from a direct one. The reward service is held by
    // plain pointer and has to outlive the recovery service.
    orderRecoveryService = std::make_shared<OrderRecoveryService>(
        &signIn.Server(), shared,
        [resolver, shared](const RechargeProductDefinition* definition, const nlohmann::json* serverReward) {
            if (resolver)
                return resolver->BuildMergedReward(definition, serverReward);
            return shared->BuildRewardData(serverReward);
        },
        [this](std::string_view reason) { this->saveNow(reason); }, preferences, &signIn.Session());
    // Only the platform bridge is given this handler; another backend from the imports gets none.
    // The weak pointer keeps the bridge from prolonging the life of the recovery service, and
    // purchases reported after it is gone are dropped here.
    if (auto* bridge = dynamic_cast<GooglePlayBillingBridge*>(billing.get())) {
        std::weak_ptr<OrderRecoveryService> recovery = orderRecoveryService;
        engine::Component* host = &context.Host();
        bridge->SetUnclaimedPurchasesHandler(
            [host, recovery](const std::vector<PlatformPurchaseRecord>& purchases) {
                if (auto service = recovery.lock())
                    service->HandleUnclaimedPurchases(host, purchases);
            });
    }
}

PurchaseFlow::~PurchaseFlow() = default;

// On false `done` is discarded without being called, so the caller must not wait for it.
bool PurchaseFlow::StartBillingInitialize(std::function<void(bool, const std::string&)> done) {
    if (!billing)
        return false;
    billing->Initialize(&context.Host(), RechargeProductCatalog::Instance().AllProducts(), std::move(done));
    return true;
}

// False again means that `done` will not be called. The billing pointer handed on is null when
// there is no backend.
bool PurchaseFlow::StartOrderRecovery(std::function<void()> done) {
    if (!orderRecoveryService)
        return false;
    orderRecoveryService->RecoverStartup(&context.Host(), billing.get(), std::move(done));
    return true;
}

void PurchaseFlow::RetryRecoveryNow() {
    if (orderRecoveryService)
        orderRecoveryService->RetryNow(&context.Host());
}

// An empty string means that no price can be asked for: no definition, no backend or no product
// id.
std::string PurchaseFlow::GetLocalizedPrice(const RechargeProductDefinition* definition) const {
    if (!definition || !billing || definition->ProductIdOrEmpty().empty())
        return "";
    return billing->GetLocalizedPrice(definition->ProductIdOrEmpty());
}

// Lets one purchase run at a time; a press during another purchase is logged and dropped, not
// queued. The definition is copied into the routine, so the caller's pointer has to be valid only
// during this call.
void PurchaseFlow::StartPurchase(const RechargeProductDefinition* definition) {
    if (!definition)
        return;
    if (running) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: purchase ignored because another flow is already running. productId={}",
            definition->ProductIdOrEmpty());
        return;
    }
    context.Host().startRoutine(PurchaseRoutine(*definition));
}

// Runs the whole purchase. Failures before the store is asked end with the start-failed tip, since
// nothing has been bought. Once the store has reported a purchase, an unfinished step is handed to
// recovery for a retry and the player is told to wait. Parameters are taken by value because the
// routine is suspended many times and must not depend on the caller's objects.
engine::Routine PurchaseFlow::PurchaseRoutine(RechargeProductDefinition definition) {
    const std::string productId = definition.ProductIdOrEmpty();
    // Leaves before the flag and the overlay are set, so there is nothing to undo.
    if (productId.empty())
        co_return;
    engine::log::info(
        "GoogleSdkBootstrapFlow: purchase flow started. key={} productId={} rechargeType={} slotId={}",
        definition.KeyOrEmpty(), productId, RechargeTypeName(definition.RechargeType), definition.SlotId);
    BeginPurchaseFlowUi();
    OverlayGuard guard;
    // The one way out for the ends below. It disarms the guard, clears the running flag and hides
    // the overlay, and only then shows the tip, so the tip does not appear under the overlay. A
    // null `tip` ends the flow without a message.
    auto endFlow = [this, &guard](void (*tip)()) {
        guard.armed = false;
        EndPurchaseFlowUi();
        if (tip)
            tip();
    };

    auto ready = Answer<bool>::Expect();
    // Callbacks handed to a routine that is awaited are named first: GCC 12 destroys a closure that
    // is a temporary of a co_await expression twice.
    SignInFlow::BoolCallback onReady = ready->Fill();
    co_await signIn.EnsureSessionReady(true, onReady, false);
    // No answer at all counts as a refusal.
    if (!ready->value.value_or(false)) {
        engine::log::warning("GoogleSdkBootstrapFlow: payment requires a valid Google session.");
        endFlow(&ShowPaymentStartFailedTip);
        co_return;
    }
    // Checked before an order is requested, so no server order is created for a purchase that
    // cannot be started.
    if (!billing || !orderRecoveryService) {
        engine::log::warning("GoogleSdkBootstrapFlow: Google Play Billing bridge is unavailable.");
        endFlow(&ShowPaymentStartFailedTip);
        co_return;
    }
    // Only logged: the purchase goes on, because the product can still be queried on demand.
    if (!billing->IsReady())
        engine::log::warning(
            "GoogleSdkBootstrapFlow: billing is not preloaded yet, continuing with on-demand product query. "
            "productId={}",
            productId);

    using CreateResult = ServiceResult<RechargeCreateResponseData>;
    auto created = Answer<CreateResult>::Expect();
    {
        // A maker of the call instead of a started call, so that a second attempt after a renewed
        // session gets a fresh routine. The attempts fill the same answer object, where the last
        // one to arrive stands.
        SignInFlow::ServerCall<RechargeCreateResponseData> create =
            [this, definition](AnswerPtr<CreateResult> answer) {
                return CreateRechargeOrder(definition, answer);
            };
        engine::Routine step = signIn.RenewingOnce(
            create, created, false,
            "create recharge order hit 401, trying to refresh auth. productId=" + productId);
        co_await std::move(step);
    }
    const std::optional<CreateResult> createResult = created->value;
    // Covers no answer in time, a refused request, and a success that lacks data or an order
    // number. Without the number the later submit could not name its order. A missing answer is
    // logged with status code 0.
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
    // Recorded before the store opens, so recovery already knows the order number if the routine
    // ends while the player is paying.
    orderRecoveryService->RecordCreatedOrder(definition, orderNo);

    auto wait = std::make_shared<PurchaseWait>();
    {
        std::weak_ptr<OrderRecoveryService> recovery = orderRecoveryService;
        engine::Component* host = &context.Host();
        // The callback holds its own copies of the definition and the order number and does not
        // touch the routine's frame, because it may come after the routine has ended. The
        // `&definition` passed as an argument, in contrast, points into that frame.
        billing->Purchase(host, &definition, orderNo,
                          [wait, recovery, definition, orderNo, host](const PlatformPurchaseResult& result) {
                              // While the routine still waits, the result is only left for it;
                              // acting on it here as well would handle the purchase twice.
                              if (!wait->abandoned) {
                                  wait->result = result;
                                  wait->done = true;
                                  return;
                              }
                              // Nobody waits any more: a bought purchase is cached and submitted now.
                              auto service = recovery.lock();
                              // Without the service there is nobody to hand the purchase to, and a
                              // failed purchase or one without a token has nothing to submit.
                              if (!service || !result.Success || result.Purchase.PurchaseToken.empty())
                                  return;
                              engine::log::warning(
                                  "GoogleSdkBootstrapFlow: platform purchase answered after the wait ended; "
                                  "handing it to recovery. orderNo={} productId={}",
                                  orderNo, result.Purchase.ProductId);
                              // The purchase is recorded first, so the retry scheduled next finds
                              // its data.
                              service->RecordPendingPurchase(orderNo, &definition, result.Purchase);
                              service->ScheduleRetry(host, orderNo, result.Purchase.PurchaseToken);
                          });
    }
    {
        const double deadline = context.Now() + AnswerWaitSeconds;
        // Bounds the wait in unscaled time. The check afterwards reads `done` and not the clock,
        // so an answer found at the very moment of the deadline is still used.
        auto until = engine::WaitUntil::owning(
            [wait, this, deadline] { return wait->done || context.Now() >= deadline; });
        co_await until;
    }
    if (!wait->done) {
        // From here on the callback owns the result. No await lies between the check and this
        // flag, so the routine is never suspended with that question open.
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
    // A success without a purchase token is treated as a failure, because both the submit and the
    // grant identify the purchase by its token.
    if (!purchaseResult.Success || purchaseResult.Purchase.PurchaseToken.empty()) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: platform purchase failed. productId={} userCancelled={} error={}",
            productId, Flag(purchaseResult.UserCancelled), Field(purchaseResult.ErrorMessage));
        endFlow(purchaseResult.UserCancelled ? &ShowPaymentCanceledTip : &ShowPaymentStartFailedTip);
        co_return;
    }
    // One unchanging record shared by the submit attempts, whose routines keep it alive while they
    // are suspended.
    auto purchase = std::make_shared<const PlatformPurchaseRecord>(purchaseResult.Purchase);
    engine::log::info(
        "GoogleSdkBootstrapFlow: platform purchase completed. orderNo={} productId={} purchaseState={} "
        "orderId={} "
        "purchaseToken={} obfuscatedAccountId={}",
        orderNo, purchase->ProductId, purchase->PurchaseState, purchase->OrderId,
        GetTokenPrefix(purchase->PurchaseToken), purchase->ObfuscatedAccountId);
    // Must come before the submit: if the submit's answer is lost or the routine is cut off, the
    // token and the order number are already with recovery.
    orderRecoveryService->RecordPendingPurchase(orderNo, &definition, *purchase);

    using SubmitResult = ServiceResult<RechargeSubmitResponseData>;
    auto submitted = Answer<SubmitResult>::Expect();
    {
        SignInFlow::ServerCall<RechargeSubmitResponseData> submit =
            [this, orderNo, purchase](AnswerPtr<SubmitResult> answer) {
                return SubmitRechargePurchase(orderNo, purchase, answer);
            };
        engine::Routine step =
            signIn.RenewingOnce(submit, submitted, false,
                                "submit recharge purchase hit 401, trying to refresh auth. "
                                "orderNo=" +
                                    orderNo + " productId=" + purchase->ProductId);
        co_await std::move(step);
    }
    const std::optional<SubmitResult> submitResult = submitted->value;
    // The chain checks that there is an answer, that it succeeded and that it has data before it
    // reads the status. A true `paid` therefore also makes the reads of the reward and the
    // `verified` value below valid.
    bool paid = submitResult && submitResult->Success && submitResult->Data &&
                OrderRecoveryService::IsPaidStatus(submitResult->Data->status);
    nlohmann::json serverReward = paid ? nlohmann::json(submitResult->Data->reward) : nlohmann::json();
    bool verified = paid && submitResult->Data->verified;
    // Asked once and only under a valid session; this query is not wrapped in a renewal as the
    // submit is. If it brings nothing, the order simply stays unpaid for this routine and goes to
    // recovery.
    if (!paid && signIn.HasValidSession()) {
        // The server answers "paid" once per purchase; an answer lost on the way is learnt from the
        // order itself.
        using QueryResult = ServiceResult<RechargeQueryResponseData>;
        auto queried = Answer<QueryResult>::Expect();
        signIn.Server().QueryRechargeOrder(&context.Host(), orderNo, queried->Fill());
        {
            auto answered = context.ServerAnswerWait(queried);
            co_await answered;
        }
        if (queried->value && queried->value->Success && queried->value->Data &&
            OrderRecoveryService::IsPaidStatus(queried->value->Data->status)) {
            engine::log::info(
                "GoogleSdkBootstrapFlow: the submit's answer was not paid but the order is. orderNo={} "
                "productId={}",
                orderNo, purchase->ProductId);
            // Replaces everything the submit should have delivered. If the submit timed out,
            // `submitResult` is empty and `paid` false; a query that reports the order paid turns
            // `paid` true, and the grant below uses the query's reward.
            paid = true;
            serverReward = nlohmann::json(queried->value->Data->reward);
            verified = queried->value->Data->verified;
        }
    }
    // The store has already reported the purchase, so this is not shown as a failure. A retry is
    // scheduled with the recorded token, and the tip says that confirmation is pending.
    if (!paid) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: recharge submit did not complete payment. orderNo={} productId={} "
            "statusCode={} "
            "error={} rawBody={}",
            orderNo, purchase->ProductId, submitResult ? submitResult->StatusCode : 0,
            Field(submitResult ? submitResult->ErrorMessage : ""),
            Field(submitResult ? submitResult->RawBody : ""));
        orderRecoveryService->ScheduleRetry(&context.Host(), orderNo, purchase->PurchaseToken);
        endFlow(&ShowPaymentRecoveryPendingTip);
        co_return;
    }

    // Without a resolver the product's own reward is not merged in, and only what the server
    // listed is granted. The result may be absent, which is passed on to the grant as it is.
    std::optional<RewardGrantData> reward =
        purchaseRewardResolver ? purchaseRewardResolver->BuildMergedReward(&definition, &serverReward)
                               : rewards.BuildRewardData(&serverReward);
    // Granting goes through the recovery service, which may meet the same purchase on its own
    // path. Applying the reward directly here would bypass its answer that the purchase was
    // granted before.
    const auto outcome = orderRecoveryService->GrantPaidPurchase(reward, purchase->PurchaseToken, orderNo);
    const bool applied = outcome == OrderRecoveryService::GrantOutcome::Granted;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge submit paid. orderNo={} productId={} verified={} rewardApplied={}",
        orderNo, purchase->ProductId, Flag(verified), Flag(applied));
    switch (outcome) {
        case OrderRecoveryService::GrantOutcome::Granted:
            // The save is requested right after the grant, before the overlay goes down and the
            // celebration starts, so the new reward does not wait on the presentation.
            saveNow("purchase_completed");
            endFlow(nullptr);
            if (const auto& celebrate = context.Imports().purchaseGranted)
                celebrate(definition);
            co_return;
        case OrderRecoveryService::GrantOutcome::AlreadyGranted:
            // Granted earlier (recovery met the same purchase first): nothing more to give.
            endFlow(nullptr);
            co_return;
        // Leaves the switch for the retry below; the other two outcomes have already returned.
        case OrderRecoveryService::GrantOutcome::NotApplied:
            break;
    }
    engine::log::error(
        "GoogleSdkBootstrapFlow: recharge submit returned paid but reward application failed. orderNo={} "
        "productId={} rawBody={}",
        orderNo, purchase->ProductId, Field(submitResult ? submitResult->RawBody : ""));
    // The payment stands but the reward is not in place, so the purchase goes back to recovery and
    // the player is told that the reward will follow.
    orderRecoveryService->ScheduleRetry(&context.Host(), orderNo, purchase->PurchaseToken);
    endFlow(&ShowPaymentRewardPendingTip);
}

// One attempt at creating the order. The outcome is left in `answer`, which the caller reads after
// this routine ends; on a time-out it stays empty, and the log then shows success False and status
// code 0.
engine::Routine PurchaseFlow::CreateRechargeOrder(
    RechargeProductDefinition definition, AnswerPtr<ServiceResult<RechargeCreateResponseData>> answer) {
    engine::log::info("GoogleSdkBootstrapFlow: requesting recharge order. key={} productId={}",
                      definition.KeyOrEmpty(), definition.ProductIdOrEmpty());
    RechargeCreateRequest request;
    request.product_id = definition.ProductIdOrEmpty();
    signIn.Server().CreateRechargeOrder(&context.Host(), request, answer->Fill());
    {
        auto wait = context.ServerAnswerWait(answer);
        co_await wait;
    }
    const auto& result = answer->value;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge order request completed. productId={} success={} statusCode={} "
        "orderNo={} "
        "error={}",
        definition.ProductIdOrEmpty(), Flag(result && result->Success), result ? result->StatusCode : 0,
        Field(result && result->Data ? result->Data->order_no : ""),
        Field(result ? result->ErrorMessage : ""));
}

// One attempt at submitting the purchase, with its outcome left in `answer` in the same way. A
// null purchase ends it with the answer still empty, which the purchase routine treats as not
// paid.
engine::Routine PurchaseFlow::SubmitRechargePurchase(
    std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
    AnswerPtr<ServiceResult<RechargeSubmitResponseData>> answer) {
    if (!purchase)
        co_return;
    engine::log::info(
        "GoogleSdkBootstrapFlow: submitting recharge purchase. orderNo={} productId={} orderId={} "
        "purchaseToken={}",
        orderNo, purchase->ProductId, purchase->OrderId, GetTokenPrefix(purchase->PurchaseToken));
    RechargeSubmitRequest request;
    request.order_no = orderNo;
    // The product id comes from the store's record and not from the definition, so the server is
    // told what the store says was bought, together with the matching token and order id.
    request.product_id = purchase->ProductId;
    request.purchase_token = purchase->PurchaseToken;
    request.order_id = purchase->OrderId;
    signIn.Server().SubmitRechargePurchase(&context.Host(), request, answer->Fill());
    {
        auto wait = context.ServerAnswerWait(answer);
        co_await wait;
    }
    const auto& result = answer->value;
    engine::log::info(
        "GoogleSdkBootstrapFlow: recharge submit completed. orderNo={} productId={} success={} statusCode={} "
        "status={} verified={} error={}",
        orderNo, purchase->ProductId, Flag(result && result->Success), result ? result->StatusCode : 0,
        Field(result && result->Data ? result->Data->status : ""),
        Flag(result && result->Data && result->Data->verified), Field(result ? result->ErrorMessage : ""));
}

// Sets the flag that makes StartPurchase turn further presses away. Each call needs a matching
// EndPurchaseFlowUi, which a regular end of the routine makes through `endFlow`.
void PurchaseFlow::BeginPurchaseFlowUi() {
    running = true;
    PaymentWaitingOverlay::Show(
        FlowContext::TextOr("payment_processing", "Processing payment. Please wait."));
}

void PurchaseFlow::EndPurchaseFlowUi() {
    running = false;
    PaymentWaitingOverlay::Hide();
}

// Passes a text key, whereas the other tips pass finished text.
void PurchaseFlow::ShowPaymentStartFailedTip() {
    TopLayerView::FloatingText("purchase_start_failed");
}

void PurchaseFlow::ShowPaymentCanceledTip() {
    TopLayerView::FloatingTextRaw(FlowContext::TextOr("payment_canceled", "Payment canceled."));
}

// Used when the store did not answer in time and when the submit did not confirm payment; in both
// cases recovery holds the order.
void PurchaseFlow::ShowPaymentRecoveryPendingTip() {
    TopLayerView::FloatingTextRaw(
        "Your payment is still being confirmed. Your coins will arrive on their own shortly.");
}

// Used only when payment is confirmed but the reward could not be applied, after the retry has
// been scheduled.
void PurchaseFlow::ShowPaymentRewardPendingTip() {
    TopLayerView::FloatingTextRaw("Payment received! Your reward is on its way and will arrive shortly.");
}

// The log lines of this flow use this value in place of the purchase token itself.
std::string PurchaseFlow::GetTokenPrefix(std::string_view token) {
    return GameServerLog::TokenFingerprint(token);
}

}  // namespace online
