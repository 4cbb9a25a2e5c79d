#pragma once
// The preferences entries that belong to one account: the player's progress and what it was
// granted. The signed-in account's values stay under their own keys (so every reader finds them
// where it always did); the values of every other account that signed in on this device are kept
// aside under "<key>@<tag>", the tag being the first 16 hexadecimal digits of the SHA-256 of the
// account id, until it signs in again.
//
// OwnerKey names the account the live values belong to. Values stored before any account signed
// in (a first start, an install older than accounts) have no owner and are adopted by the first
// account that signs in. Entering another account keeps the owner's values aside, brings the new
// account's kept values back (or removes the live ones, so that the account starts from its own
// defaults) and records the new owner, all under one FlushHold: a kill leaves the old layout or the
// new one, never a mix. Signing out changes nothing: progress made while signed out stays with the
// account that owns it.
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Preferences;
}

namespace online {

class AccountScope {
  public:
    static constexpr const char* OwnerKey = "quillory_account_owner";

    enum class Change {
        Same,      // the account owns the live values already
        Adopted,   // the live values had no owner; they are this account's now
        Switched,  // another account's values were kept aside and this account's put in place
    };

    AccountScope() = delete;

    static Change Enter(engine::Preferences& preferences, const std::string& accountId,
                        const std::vector<std::string>& keys);
    static std::string Owner(const engine::Preferences& preferences);
    // Where `key` of `accountId` is kept while another account is signed in.
    static std::string KeptKey(std::string_view key, const std::string& accountId);
};

}  // namespace online
