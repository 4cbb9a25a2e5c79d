#pragma once
// What this account was already granted for its purchases: the SHA-256 of every purchase token and
// every server order number a reward was granted for. It is the one guard of "granted exactly once".
//
// The grant rule, end to end:
// - The client grants a purchase when the game server answers "paid" for it (the submit, the
//   recover or the query of its order) and neither its token nor its order number is in the ledger.
//   The grant is one preferences transaction: the reward, the ledger record and the removal of the
//   order cache's entries are written under one FlushHold and flushed once.
// - The server answers "paid" to "/recharge/submit" and "/recharge/recover" at most once per
//   purchase token: to the call that records the payment. Any later call for the same purchase gets
//   another status (the project's server says "already_paid"). "/recharge/query" reports an order's
//   current status: "paid" for as long as the order is paid. A client whose submit or recover answer
//   was lost (a time-out, a cut body) or who asks again therefore learns the outcome from the query
//   of the order, and the ledger decides whether anything is granted.
// - The ledger travels with the progress it protects: it is a member of the saved cloud document,
//   taken in the same snapshot as the coins, and the first sync of a start-up merges it as a union
//   before start-up recovery runs. A fresh install (or another device) of the same account thus
//   knows what was granted before; a purchase whose grant never reached the cloud copy has not
//   reached its coins either, and is granted there once.
// - The ledger belongs to the signed-in account (its key is one of the account's own keys, see
//   AccountScope); another account on the same device has its own.
//
// Tokens are kept hashed, so the ledger holds no credential. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Preferences;
}

namespace online {

struct GrantedPurchaseLedger {
    static constexpr const char* Key = "google_sdk_granted_purchases";
    // The device keeps this many of each kind; the oldest go first.
    static constexpr std::size_t Limit = 2000;
    // The saved cloud document carries the newest this many of each kind (a purchase older than
    // that was completed with the store long ago and is never listed again).
    static constexpr std::size_t DocumentLimit = 500;

    // SHA-256 of each granted purchase token, lower-case hexadecimal, oldest first.
    std::vector<std::string> tokenHashes;
    // Granted server order numbers, oldest first.
    std::vector<std::string> orderNos;

    bool operator==(const GrantedPurchaseLedger&) const = default;

    bool Empty() const { return tokenHashes.empty() && orderNos.empty(); }
    bool HasToken(const std::string& purchaseToken) const;
    bool HasTokenHash(const std::string& tokenHash) const;
    bool HasOrder(const std::string& orderNo) const;
    // Appends what is not there yet (empty values are skipped), keeping `limit` of each kind.
    void Record(const std::string& purchaseToken, const std::string& orderNo, std::size_t limit = Limit);
    void AddTokenHash(const std::string& tokenHash, std::size_t limit = Limit);
    void AddOrder(const std::string& orderNo, std::size_t limit = Limit);
    // Every entry of `other` this one lacks, appended in its order.
    void UnionWith(const GrantedPurchaseLedger& other, std::size_t limit = Limit);
    // The newest `limit` of each kind.
    GrantedPurchaseLedger Newest(std::size_t limit) const;

    static std::string HashToken(const std::string& purchaseToken);

    // The record under Key (empty when absent or unreadable); Save writes it without flushing.
    static GrantedPurchaseLedger Load(const engine::Preferences& preferences);
    static void Save(engine::Preferences& preferences, const GrantedPurchaseLedger& ledger);
};
void to_json(nlohmann::ordered_json& j, const GrantedPurchaseLedger& v);
void from_json(const nlohmann::ordered_json& j, GrantedPurchaseLedger& v);

}  // namespace online
