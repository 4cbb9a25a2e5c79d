#pragma once
// The outcome of one purchase.
#include <string>

#include "online/billing/PlatformPurchaseRecord.h"

namespace online {

struct PlatformPurchaseResult {
    bool Success = false;
    bool UserCancelled = false;
    std::string ErrorMessage;
    // Set on success.
    PlatformPurchaseRecord Purchase;
};

}  // namespace online
