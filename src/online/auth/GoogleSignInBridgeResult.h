#pragma once
// The JSON answers of the Java sign-in class, member names as it writes them.
#include <optional>
#include <string>
#include <string_view>

namespace online {

struct GoogleSignInBridgeResult {
    bool success = false;
    bool userCancelled = false;
    bool noCredentialAvailable = false;
    std::string errorMessage;
    std::string idToken;
    std::string displayName;

    // Nothing for an empty text, "null" or anything that is not such an object; a text that is not
    // JSON (or has a member of the wrong type) also sets `error` to the parser's message.
    static std::optional<GoogleSignInBridgeResult> Parse(std::string_view json, std::string& error);
};

struct GoogleSignOutBridgeResult {
    bool success = false;
    std::string errorMessage;

    static std::optional<GoogleSignOutBridgeResult> Parse(std::string_view json, std::string& error);
};

}  // namespace online
