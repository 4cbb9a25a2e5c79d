#pragma once
// An app store that says yes: every purchase succeeds at once, with a made-up purchase token. No
// start-up creates it; the start-up always creates the platform bridge. Every build that runs the
// online layer has a store behind that bridge (the device's; on the desktop the stand-in jar's, which
// talks to the development store), and a game server checks each purchase token with the store, so a
// purchase made here would never be paid and would wait in the order cache for good. Trying the
// store without paying is the development switch's local grant (`quillory --dev`).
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
