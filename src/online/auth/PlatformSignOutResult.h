/*
 * Carries the outcome of a sign-out; a default-constructed value means failure.
 */
#pragma once
#include <string>

namespace online {

struct PlatformSignOutResult {
    bool Success = false;
    std::string ErrorMessage;
};

}  // namespace online
