// The sign-in bridge's payloads from the Java class: sign-in and sign-out answers are read or
// refused with an error, never thrown; the error, which the bridge logs, never quotes the ID token;
// and the bridge takes any answer (reading the nonce inside a token) without a caller waiting.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "online/auth/GoogleIdSignInBridge.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

online::GoogleIdSignInBridge& Bridge() {
    static engine::World world;
    static online::GoogleIdSignInBridge* bridge =
        world.createObject(online::GoogleIdSignInBridge::BridgeObjectName)
            ->addComponent<online::GoogleIdSignInBridge>();
    return *bridge;
}

// The longest run of token characters in the text, as a token the payload may carry whole or in part.
std::string LongestTokenRun(std::string_view text) {
    std::string best, run;
    for (char c : text) {
        const bool tokenChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               c == '-' || c == '_' || c == '.';
        if (tokenChar) {
            run += c;
        } else {
            run.clear();
        }
        if (run.size() > best.size())
            best = run;
    }
    return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    const std::string_view text = fuzz::Text(data, size);

    std::string error;
    const auto signIn = online::GoogleSignInBridgeResult::Parse(text, error);
    Check(!signIn || error.empty());
    // An ID token is long; a run of its characters in the payload must not reach the error text.
    const std::string run = LongestTokenRun(text);
    if (run.size() >= 24 && run.find_first_not_of("0123456789eE.-") != std::string::npos)
        Check(error.find(run.substr(0, 24)) == std::string::npos);
    const auto signOut = online::GoogleSignOutBridgeResult::Parse(text, error);
    Check(!signOut || error.empty());

    Bridge().OnGoogleSignInResult(std::string(text));
    Bridge().OnGoogleSignOutResult(std::string(text));
    Check(!Bridge().signInPending() && !Bridge().signOutPending());
    return 0;
}
