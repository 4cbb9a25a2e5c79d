// The flow's purchase operations. This build has no billing bridge and no order recovery yet: a
// purchase is refused with a clear text (never reported as paid) and nothing is charged.
#include "engine/core/Log.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/ui/TopLayerView.h"

namespace online {

namespace {

constexpr const char* PurchaseUnavailableText = "Purchase unavailable. Please try again later.";

}  // namespace

void GoogleSdkBootstrapFlow::CreateCommerceServices() {
    billing = nullptr;
    orderRecoveryService = nullptr;
}

bool GoogleSdkBootstrapFlow::StartBillingInitialize(std::function<void(bool, const std::string&)> done) {
    (void)done;
    return false;
}

bool GoogleSdkBootstrapFlow::StartOrderRecovery(std::function<void()> done) {
    (void)done;
    return false;
}

std::string GoogleSdkBootstrapFlow::GetLocalizedPrice(const RechargeProductDefinition* definition) const {
    (void)definition;
    return "";
}

void GoogleSdkBootstrapFlow::StartPurchase(const RechargeProductDefinition* definition,
                                           std::function<void()> legacyGrantAction) {
    if (!definition)
        return;
    if (purchaseFlowRunning) {
        engine::log::warning(
            "GoogleSdkBootstrapFlow: purchase ignored because another flow is already running. productId={}",
            definition->ProductIdOrEmpty());
        return;
    }
    startRoutine(PurchaseRoutine(*definition, std::move(legacyGrantAction)));
}

engine::Routine GoogleSdkBootstrapFlow::PurchaseRoutine(RechargeProductDefinition definition,
                                                        std::function<void()> legacyGrantAction) {
    (void)legacyGrantAction;
    if (definition.ProductIdOrEmpty().empty())
        co_return;
    engine::log::warning("GoogleSdkBootstrapFlow: purchase unavailable in this build. productId={}",
                         definition.ProductIdOrEmpty());
    TopLayerView::FloatingTextRaw(PurchaseUnavailableText);
}

engine::Routine GoogleSdkBootstrapFlow::CreateRechargeOrderWithRetry(
    RechargeProductDefinition definition,
    std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback) {
    co_await CreateRechargeOrder(std::move(definition), std::move(callback));
}

engine::Routine GoogleSdkBootstrapFlow::CreateRechargeOrder(
    RechargeProductDefinition definition,
    std::function<void(const std::optional<ServiceResult<RechargeCreateResponseData>>&)> callback) {
    (void)definition;
    callback(ServiceResult<RechargeCreateResponseData>::Fail(PurchaseUnavailableText, 0, ""));
    co_return;
}

engine::Routine GoogleSdkBootstrapFlow::SubmitRechargePurchaseWithRetry(
    std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
    std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback) {
    co_await SubmitRechargePurchase(std::move(orderNo), std::move(purchase), std::move(callback));
}

engine::Routine GoogleSdkBootstrapFlow::SubmitRechargePurchase(
    std::string orderNo, std::shared_ptr<const PlatformPurchaseRecord> purchase,
    std::function<void(const std::optional<ServiceResult<RechargeSubmitResponseData>>&)> callback) {
    (void)orderNo;
    (void)purchase;
    callback(ServiceResult<RechargeSubmitResponseData>::Fail(PurchaseUnavailableText, 0, ""));
    co_return;
}

void GoogleSdkBootstrapFlow::BeginPurchaseFlowUi() {
    purchaseFlowRunning = true;
}

void GoogleSdkBootstrapFlow::EndPurchaseFlowUi() {
    purchaseFlowRunning = false;
}

void GoogleSdkBootstrapFlow::ShowPaymentStartFailedTip() {
    TopLayerView::FloatingText("purchase_start_failed");
}

void GoogleSdkBootstrapFlow::ShowPaymentCanceledTip() {
    TopLayerView::FloatingTextRaw(TextOr("payment_canceled", "Payment canceled."));
}

void GoogleSdkBootstrapFlow::ShowPaymentRecoveryPendingTip() {
    TopLayerView::FloatingTextRaw(
        "Payment is being confirmed. Recovery will retry automatically. Please check again shortly.");
}

void GoogleSdkBootstrapFlow::ShowPaymentRewardPendingTip() {
    TopLayerView::FloatingTextRaw(
        "Payment succeeded, but reward delivery is delayed. Recovery will retry automatically. Please check "
        "again shortly.");
}

std::string GoogleSdkBootstrapFlow::GetTokenPrefix(std::string_view token) {
    if (token.empty())
        return "<empty>";
    if (token.size() > 16)
        return std::string(token.substr(0, 16)) + "...";
    return std::string(token);
}

}  // namespace online
