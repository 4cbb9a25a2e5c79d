/*
 * Decides whether a purchase was already granted by looking it up in two bounded lists, one of
 * token hashes and one of order numbers. HasToken and Record take a raw token and hash it first,
 * while HasTokenHash and AddTokenHash expect a finished hash. Additions end in AppendBounded,
 * which skips empty and known values and keeps the order of arrival. Changes live only in the
 * object at hand: a caller loads, records and then saves, and later lookups see what was saved.
 */
#include "online/commerce/GrantedPurchaseLedger.h"

#include <algorithm>

#include "engine/storage/Preferences.h"
#include "online/support/Crypto.h"
#include "online/support/PreferencesJsonStore.h"

namespace online {
namespace {

using OJson = nlohmann::ordered_json;

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A known value keeps its old place, so recording it again does not make it newer. With limit 3,
// adding d to [a, b, c] makes four entries, and the 4 - 3 = 1 oldest goes, leaving [b, c, d].
void AppendBounded(std::vector<std::string>& list, const std::string& value, std::size_t limit) {
    if (value.empty() || Contains(list, value))
        return;
    list.push_back(value);
    if (list.size() > limit)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit));
}

void ReadStrings(const OJson& j, const char* name, std::vector<std::string>& out) {
    out.clear();
    auto it = j.find(name);
    if (it == j.end() || !it->is_array())
        return;
    for (const auto& e : *it)
        if (e.is_string())
            out.push_back(e.get<std::string>());
}

std::vector<std::string> Last(const std::vector<std::string>& list, std::size_t limit) {
    if (list.size() <= limit)
        return list;
    return {list.end() - static_cast<std::ptrdiff_t>(limit), list.end()};
}

}  // namespace

bool GrantedPurchaseLedger::HasToken(const std::string& purchaseToken) const {
    return !purchaseToken.empty() && HasTokenHash(HashToken(purchaseToken));
}

bool GrantedPurchaseLedger::HasTokenHash(const std::string& tokenHash) const {
    return !tokenHash.empty() && Contains(tokenHashes, tokenHash);
}

bool GrantedPurchaseLedger::HasOrder(const std::string& orderNo) const {
    return !orderNo.empty() && Contains(orderNos, orderNo);
}

void GrantedPurchaseLedger::Record(const std::string& purchaseToken, const std::string& orderNo,
                                   std::size_t limit) {
    if (!purchaseToken.empty())
        AddTokenHash(HashToken(purchaseToken), limit);
    AddOrder(orderNo, limit);
}

void GrantedPurchaseLedger::AddTokenHash(const std::string& tokenHash, std::size_t limit) {
    AppendBounded(tokenHashes, tokenHash, limit);
}

void GrantedPurchaseLedger::AddOrder(const std::string& orderNo, std::size_t limit) {
    AppendBounded(orderNos, orderNo, limit);
}

// Entries taken from other count as the newest: when the union exceeds the limit, this ledger's
// own oldest entries go first.
void GrantedPurchaseLedger::UnionWith(const GrantedPurchaseLedger& other, std::size_t limit) {
    for (const std::string& hash : other.tokenHashes)
        AddTokenHash(hash, limit);
    for (const std::string& orderNo : other.orderNos)
        AddOrder(orderNo, limit);
}

GrantedPurchaseLedger GrantedPurchaseLedger::Newest(std::size_t limit) const {
    return {Last(tokenHashes, limit), Last(orderNos, limit)};
}

std::string GrantedPurchaseLedger::HashToken(const std::string& purchaseToken) {
    return crypto::Hex(crypto::Sha256(purchaseToken));
}

GrantedPurchaseLedger GrantedPurchaseLedger::Load(const engine::Preferences& preferences) {
    return PreferencesJsonStore::Load<GrantedPurchaseLedger>(preferences, Key);
}

void GrantedPurchaseLedger::Save(engine::Preferences& preferences, const GrantedPurchaseLedger& ledger) {
    PreferencesJsonStore::Save(preferences, Key, ledger);
}

void to_json(OJson& j, const GrantedPurchaseLedger& v) {
    j = OJson::object();
    j["tokenHashes"] = v.tokenHashes;
    j["orderNos"] = v.orderNos;
}

// Resets v first and skips what it cannot read, so a damaged record yields fewer entries rather
// than an exception.
void from_json(const OJson& j, GrantedPurchaseLedger& v) {
    v = {};
    if (!j.is_object())
        return;
    ReadStrings(j, "tokenHashes", v.tokenHashes);
    ReadStrings(j, "orderNos", v.orderNos);
}

}  // namespace online
