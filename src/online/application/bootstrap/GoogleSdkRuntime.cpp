/*
 * Forwards the game's calls to whichever start-up flow is registered at that moment. Each call
 * looks the flow up again through one shared handle, so a destroyed flow turns queries into false
 * or the fallback and operations into no-ops. Purchases, redeeming and cloud saving go on to the
 * flow's sub-objects, while sign-out and account switching go to the flow itself. A nesting
 * counter, independent of the registered flow, holds back cloud save notifications.
 */
#include "online/application/bootstrap/GoogleSdkRuntime.h"

#include <utility>

#include "engine/core/Ref.h"
#include "online/application/flow/CloudSyncFlow.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/server/JwtSession.h"
#include "online/support/DevelopmentSwitch.h"

namespace online {

namespace {

// A handle, so that a flow whose object was destroyed reads as absent.
engine::Ref<GoogleSdkBootstrapFlow>& Registered() {
    // Created on first use, so registration does not depend on the order in which static objects
    // are initialised.
    static engine::Ref<GoogleSdkBootstrapFlow> flow;
    return flow;
}

}  // namespace

GoogleSdkBootstrapFlow* GoogleSdkRuntime::BootstrapFlow() {
    return Registered().get();
}

void GoogleSdkRuntime::SetBootstrapFlow(GoogleSdkBootstrapFlow* flow) {
    Registered() = flow;
}

// If a new flow registers before the old one unregisters, the old one's call finds another address
// and leaves the new registration alone.
void GoogleSdkRuntime::Unregister(GoogleSdkBootstrapFlow* flow) {
    // Compared by address: the registered flow may be mid-destruction and read as absent already.
    if (Registered().rawUnchecked() == flow)
        Registered() = nullptr;
}

bool GoogleSdkRuntime::CanUseOnlineFeatures() {
    GoogleSdkBootstrapFlow* flow = BootstrapFlow();
    return flow && flow->CanUseOnlineFeatures();
}

bool GoogleSdkRuntime::CanUsePayments() {
    GoogleSdkBootstrapFlow* flow = BootstrapFlow();
    return flow && flow->CanUsePayments();
}

bool GoogleSdkRuntime::IsBootstrapCompleted() {
    GoogleSdkBootstrapFlow* flow = BootstrapFlow();
    return flow && flow->IsBootstrapCompleted();
}

// False whenever the development switch is off. With it on, the answer is true unless a flow
// exists with a valid session token and a billing object.
bool GoogleSdkRuntime::UseLegacyEditorPurchase() {
    if (!DevelopmentSwitch::enabled())
        return false;
    GoogleSdkBootstrapFlow* flow = BootstrapFlow();
    if (!flow)
        return true;
    const JwtSession* session = flow->Session();
    return !session || !session->HasValidToken() || !flow->Purchases().Billing();
}

std::string GoogleSdkRuntime::GetLocalizedPrice(const RechargeProductDefinition* definition,
                                                std::string_view fallbackPrice) {
    GoogleSdkBootstrapFlow* flow = BootstrapFlow();
    if (!definition || !flow)
        return std::string(fallbackPrice);
    std::string price = flow->Purchases().GetLocalizedPrice(definition);
    // An empty price from the flow means none is known, so the caller's fallback is shown instead.
    return price.empty() ? std::string(fallbackPrice) : price;
}

void GoogleSdkRuntime::StartPurchase(const RechargeProductDefinition* definition) {
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->Purchases().StartPurchase(definition);
}

// With no flow the callback is dropped without being called, so a caller must not wait for it; the
// same holds for the three operations below.
void GoogleSdkRuntime::Redeem(std::string code, GoogleSdkBootstrapFlow::ResultCallback callback) {
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->Redeeming().Redeem(std::move(code), std::move(callback));
}

void GoogleSdkRuntime::RedeemDetailed(std::string code, RedeemFlow::RedeemCallback callback) {
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->Redeeming().RedeemDetailed(std::move(code), std::move(callback));
}

void GoogleSdkRuntime::SignOut(GoogleSdkBootstrapFlow::ResultCallback callback) {
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->SignOut(std::move(callback));
}

void GoogleSdkRuntime::SwitchAccount(GoogleSdkBootstrapFlow::ResultCallback callback) {
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->SwitchAccount(std::move(callback));
}

void GoogleSdkRuntime::MarkCloudSaveDirty(std::string_view reason) {
    if (suppressDirtyDepth > 0)
        return;
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->CloudSync().MarkDirty(reason);
}

void GoogleSdkRuntime::SaveCloudSaveNow(std::string_view reason) {
    if (suppressDirtyDepth > 0)
        return;
    if (GoogleSdkBootstrapFlow* flow = BootstrapFlow())
        flow->CloudSync().SaveNow(reason);
}

// Calls must come in pairs. Example: true, true, false leaves the depth at 1, so notifications are
// still held back; one more false lets them through. Those ignored meanwhile are not replayed.
void GoogleSdkRuntime::SuppressCloudSaveNotifications(bool suppress) {
    if (suppress)
        ++suppressDirtyDepth;
    else if (suppressDirtyDepth > 0)
        --suppressDirtyDepth;
}

}  // namespace online
