#pragma once
// The app store for development runs without Java: every purchase succeeds at once. Never part of
// a release path; the start-up always creates the platform bridge.
#include <map>
#include <string>

#include "online/billing/IPlatformBilling.h"

namespace online {

class EditorBillingStub final : public IPlatformBilling {
  public:
    bool IsAvailable() const override { return true; }
    bool IsReady() const override { return isReady; }
    void Initialize(engine::Component* runner, const std::vector<RechargeProductDefinition>& products,
                    InitializeCallback callback) override;
    std::string GetLocalizedPrice(const std::string& productId) const override;
    void Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                  const std::string& obfuscatedAccountId, PurchaseCallback callback) override;
    void RestorePurchases(engine::Component* runner, RestoreCallback callback) override;

    // 32 hexadecimal digits from a secure random source.
    static std::string NewGuidHex();
    // The local time in 100-nanosecond units since the start of year 1.
    static long long LocalTicksNow();

  private:
    std::map<std::string, std::string> localizedPrices;
    bool isReady = false;
};

}  // namespace online
