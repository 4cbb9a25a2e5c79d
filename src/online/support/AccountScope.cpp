/*
 * Swaps a set of preferences entries when a different account signs in. Enter compares the new id
 * with the recorded owner, moves each listed key between its live name and its KeptKey name, then
 * records the new owner. When no owner was recorded, the listed keys stay as they are.
 */
#include "online/support/AccountScope.h"

#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"
#include "online/support/Crypto.h"

namespace online {

std::string AccountScope::Owner(const engine::Preferences& preferences) {
    return preferences.get(OwnerKey).value_or(std::string());
}

std::string AccountScope::KeptKey(std::string_view key, const std::string& accountId) {
    // The first eight bytes of the account's SHA-256.
    return std::string(key) + "@" + crypto::Hex(crypto::Sha256(accountId).substr(0, 8));
}

AccountScope::Change AccountScope::Enter(engine::Preferences& preferences, const std::string& accountId,
                                         const std::vector<std::string>& keys) {
    // Without an id there is no account to enter, so owner and values stay.
    if (accountId.empty())
        return Change::Same;
    const std::string owner = Owner(preferences);
    if (owner == accountId)
        return Change::Same;
    engine::Preferences::FlushHold hold(preferences);
    Change change = Change::Adopted;
    if (!owner.empty()) {
        change = Change::Switched;
        for (const std::string& key : keys) {
            // The live value is put aside before it is overwritten. With coins at 5 live and 9
            // kept for the new account, coins becomes 9, the old owner's kept entry holds 5, and
            // the new account's kept entry is gone.
            const std::string mine = KeptKey(key, owner);
            // A key absent now must be absent on return too, hence the removal.
            if (const auto live = preferences.get(key))
                preferences.set(mine, *live);
            else
                preferences.remove(mine);
            const std::string theirs = KeptKey(key, accountId);
            if (const auto kept = preferences.get(theirs)) {
                preferences.set(key, *kept);
                preferences.remove(theirs);
            } else {
                preferences.remove(key);
            }
        }
    }
    preferences.set(OwnerKey, accountId);
    if (!hold.release())
        engine::log::error("AccountScope: the account's progress could not be written to disk yet.");
    engine::log::info("AccountScope: signed-in account {}. keys={}",
                      change == Change::Switched ? "switched; the previous one's progress is kept aside"
                                                 : "adopted the progress on this device",
                      keys.size());
    return change;
}

}  // namespace online
