#pragma once
// Purchases: a valid session, a server order (cached), the store purchase with the order number as
// its account tag, the purchase cached and submitted, and on "paid" the grant, the cloud save and
// the celebration. A step that does not finish leaves cached state that order recovery finishes
// later; the client never completes a purchase with the store itself. It owns the billing backend,
// order recovery and the purchase reward resolver.
//
// Every wait is bounded. The store's answer is waited for AnswerWaitSeconds; when it does not come
// the flow ends with the recovery-pending tip, and an answer arriving later is cached and submitted
// like any other.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "online/application/flow/FlowContext.h"
#include "online/commerce/RechargeProductDefinition.h"
#include "online/server/RechargeRecords.h"
#include "online/server/ServiceResult.h"

namespace online {

class IPlatformBilling;
class IPurchaseRewardResolver;
class OrderRecoveryService;
class RewardService;
class SignInFlow;
struct PlatformPurchaseRecord;

class PurchaseFlow {
  public:
    // How long a purchase waits for the store's answer (unscaled seconds); then it ends with the
    // recovery-pending tip, and a later answer is cached and submitted by itself.
    static constexpr double AnswerWaitSeconds = 180.0;
    using SaveNow = std::function<void(std::string_view reason)>;

    PurchaseFlow(FlowContext& context, SignInFlow& signIn, const RewardService& rewards, SaveNow saveNow);
    ~PurchaseFlow();
    PurchaseFlow(const PurchaseFlow&) = delete;
    PurchaseFlow& operator=(const PurchaseFlow&) = delete;

    IPlatformBilling* Billing() const { return billing.get(); }
    OrderRecoveryService* OrderRecovery() const { return orderRecoveryService.get(); }
    bool IsRunning() const { return running; }

    // Start-up steps; each answers false when there is nothing to start (then nothing calls back).
    bool StartBillingInitialize(std::function<void(bool success, const std::string& message)> done);
    bool StartOrderRecovery(std::function<void()> done);
    // Recovery goes on now (the app came back to the foreground).
    void RetryRecoveryNow();

    std::string GetLocalizedPrice(const RechargeProductDefinition* definition) const;
    // Ignored while another purchase runs.
    void StartPurchase(const RechargeProductDefinition* definition);

    static void ShowPaymentStartFailedTip();
    static void ShowPaymentCanceledTip();
    static void ShowPaymentRecoveryPendingTip();
    static void ShowPaymentRewardPendingTip();
    // How a purchase token appears in the log: its fingerprint (GameServerLog::TokenFingerprint),
    // never any of its characters.
    static std::string GetTokenPrefix(std::string_view token);

  private:
    engine::Routine PurchaseRoutine(RechargeProductDefinition definition);
    engine::Routine CreateRechargeOrder(RechargeProductDefinition definition,
                                        AnswerPtr<ServiceResult<RechargeCreateResponseData>> answer);
    engine::Routine SubmitRechargePurchase(std::string orderNo,
                                           std::shared_ptr<const PlatformPurchaseRecord> purchase,
                                           AnswerPtr<ServiceResult<RechargeSubmitResponseData>> answer);
    void BeginPurchaseFlowUi();
    void EndPurchaseFlowUi();

    FlowContext& context;
    SignInFlow& signIn;
    const RewardService& rewards;
    SaveNow saveNow;
    std::shared_ptr<IPlatformBilling> billing;
    std::shared_ptr<IPurchaseRewardResolver> purchaseRewardResolver;
    std::shared_ptr<OrderRecoveryService> orderRecoveryService;
    bool running = false;
};

}  // namespace online
