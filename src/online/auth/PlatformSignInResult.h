#pragma once
// The outcome of one sign-in attempt, as the online start-up sees it.
#include <string>

namespace online {

struct PlatformSignInResult {
    bool Success = false;
    bool UserCancelled = false;
    bool NoCredentialAvailable = false;
    std::string ErrorMessage;
    std::string IdToken;
    std::string Nonce;  // the nonce requested for this attempt
    std::string DisplayName;
};

}  // namespace online
