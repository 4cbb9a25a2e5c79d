#pragma once
// The app store as the online layer sees it: store data and prices of the catalogue's products,
// buying one product under an account tag, and the purchases the store still holds. Every callback
// is invoked exactly once, on the main thread, and failures arrive as callback values, never as
// thrown errors. `runner` is the caller's routine host; the implementations here do not need it.
#include <functional>
#include <string>
#include <vector>

#include "online/billing/PlatformPurchaseResult.h"
#include "online/commerce/RechargeProductDefinition.h"

namespace engine {
class Component;
}

namespace online {

class IPlatformBilling {
  public:
    using InitializeCallback = std::function<void(bool success, const std::string& message)>;
    using PurchaseCallback = std::function<void(const PlatformPurchaseResult&)>;
    using RestoreCallback = std::function<void(const std::vector<PlatformPurchaseRecord>&)>;

    virtual ~IPlatformBilling() = default;

    virtual bool IsAvailable() const = 0;
    virtual bool IsReady() const = 0;
    virtual void Initialize(engine::Component* runner, const std::vector<RechargeProductDefinition>& products,
                            InitializeCallback callback) = 0;
    // The store's formatted price, or "".
    virtual std::string GetLocalizedPrice(const std::string& productId) const = 0;
    virtual void Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                          const std::string& obfuscatedAccountId, PurchaseCallback callback) = 0;
    virtual void RestorePurchases(engine::Component* runner, RestoreCallback callback) = 0;
};

}  // namespace online
