#pragma once
// The game's one way into the online layer: a static facade over the registered start-up flow.
// A flow whose object was destroyed counts as absent everywhere; with no flow every query answers
// false (or the fallback) and every operation does nothing.
//
// The "editor" notion of the legacy purchase is the development switch of the desktop build (off
// unless the game runs with --dev).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/commerce/RechargeProductDefinition.h"

namespace online {

class GoogleSdkRuntime {
  public:
    GoogleSdkRuntime() = delete;

    static GoogleSdkBootstrapFlow* BootstrapFlow();
    static void SetBootstrapFlow(GoogleSdkBootstrapFlow* flow);
    static void Register(GoogleSdkBootstrapFlow* flow) { SetBootstrapFlow(flow); }
    // Clears the registration only when it is `flow`.
    static void Unregister(GoogleSdkBootstrapFlow* flow);

    static bool CanUseOnlineFeatures();
    static bool CanUsePayments();
    static bool IsBootstrapCompleted();
    static bool UseLegacyEditorPurchase();
    static std::string GetLocalizedPrice(const RechargeProductDefinition* definition,
                                         std::string_view fallbackPrice);
    static void StartPurchase(const RechargeProductDefinition* definition);
    static void Redeem(std::string code, GoogleSdkBootstrapFlow::ResultCallback callback);
    static void RedeemDetailed(std::string code, RedeemFlow::RedeemCallback callback);
    static void SignOut(GoogleSdkBootstrapFlow::ResultCallback callback);
    static void SwitchAccount(GoogleSdkBootstrapFlow::ResultCallback callback);
    // Both ignored while notifications are suppressed.
    static void MarkCloudSaveDirty(std::string_view reason);
    static void SaveCloudSaveNow(std::string_view reason);
    // Nests: true adds one, false takes one away (never below 0).
    static void SuppressCloudSaveNotifications(bool suppress);
    static std::int32_t SuppressDirtyDepth() { return suppressDirtyDepth; }

  private:
    static inline std::int32_t suppressDirtyDepth = 0;
};

}  // namespace online
