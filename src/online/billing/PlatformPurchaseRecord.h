#pragma once
// One purchase as the app store reports it.
#include <string>

namespace online {

struct PlatformPurchaseRecord {
    std::string ProductId;
    std::string PurchaseToken;
    std::string OrderId;
    // "PURCHASED", "PENDING" or "UNSPECIFIED".
    std::string PurchaseState;
    // The account tag the purchase was launched with; the purchase flow puts its server order
    // number there.
    std::string ObfuscatedAccountId;
};

}  // namespace online
