#pragma once
// What the purchase flow needs from outside the online layer, set before the start-up flow is
// created: the store's celebration of a granted purchase (the game's), and a billing backend in
// place of the platform bridge (tests and development runs; absent: the platform bridge).
#include <functional>
#include <memory>

#include "online/commerce/RechargeProductDefinition.h"

namespace online {

class GoogleSdkLocalConfig;
class IPlatformBilling;

struct PurchaseFlowHooks {
    PurchaseFlowHooks() = delete;
    // How long a purchase waits for the store's answer (unscaled seconds); then it ends with the
    // recovery-pending tip, and a later answer is cached and submitted by itself.
    static constexpr double PurchaseAnswerWaitSeconds = 180.0;
    // Called once per granted purchase, after the overlay is gone.
    static inline std::function<void(const RechargeProductDefinition& definition)> purchaseSucceeded;
    static inline std::function<std::shared_ptr<IPlatformBilling>(const GoogleSdkLocalConfig& config)>
        billing;
};

}  // namespace online
