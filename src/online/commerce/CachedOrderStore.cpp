/*
 * Maps the order cache and its two entry types to and from ordered JSON, through to_json and
 * from_json pairs that nlohmann::json finds by argument type. Loading walks down: the store's
 * from_json calls readList, which converts each object with the entry's from_json, which fills the
 * fields with the read overloads. Each from_json first resets its target, and a read that finds
 * nothing usable leaves its target alone; together these make an unusable member fall back to its
 * default.
 */
#include "online/commerce/CachedOrderStore.h"

#include <limits>

namespace online {

namespace {

using Json = nlohmann::ordered_json;

void read(const Json& j, const char* name, std::string& out) {
    auto it = j.find(name);
    if (it != j.end() && it->is_string())
        out = it->get<std::string>();
}

// This plain overload is preferred over the template below, so a bool field never goes through the
// number path.
void read(const Json& j, const char* name, bool& out) {
    auto it = j.find(name);
    if (it != j.end() && it->is_boolean())
        out = it->get<bool>();
}

// Takes integers that fit Int and drops the others rather than narrowing them: for a 32-bit field,
// 3000000000 exceeds 2147483647, so out keeps its value. A fraction such as 1.5 passes is_number
// but matches neither integer branch, and is ignored as well.
template <class Int>
void read(const Json& j, const char* name, Int& out) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number())
        return;
    // Unsigned first: every unsigned number is an integer too, and one beyond int64 would wrap.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            out = static_cast<Int>(v);
    } else if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<Int>::min() && v <= std::numeric_limits<Int>::max())
            out = static_cast<Int>(v);
    }
}

template <class T>
void readList(const Json& j, const char* name, std::vector<T>& out) {
    // Cleared before the checks, so a missing or mistyped list gives an empty result and not the
    // former content.
    out.clear();
    auto it = j.find(name);
    if (it == j.end() || !it->is_array())
        return;
    for (const auto& e : *it)
        if (e.is_object())
            out.push_back(e.get<T>());
}

}  // namespace

void to_json(Json& j, const CachedCreatedOrder& v) {
    j = Json::object();
    j["orderNo"] = v.orderNo;
    j["productKey"] = v.productKey;
    j["productId"] = v.productId;
    j["productKind"] = v.productKind;
    j["slotId"] = v.slotId;
    j["rechargeType"] = v.rechargeType;
    j["createdAt"] = v.createdAt;
    j["accountId"] = v.accountId;
}

void from_json(const Json& j, CachedCreatedOrder& v) {
    v = {};
    if (!j.is_object())
        return;
    read(j, "orderNo", v.orderNo);
    read(j, "productKey", v.productKey);
    read(j, "productId", v.productId);
    read(j, "productKind", v.productKind);
    read(j, "slotId", v.slotId);
    read(j, "rechargeType", v.rechargeType);
    read(j, "createdAt", v.createdAt);
    read(j, "accountId", v.accountId);
}

void to_json(Json& j, const CachedPendingPurchase& v) {
    j = Json::object();
    j["orderNo"] = v.orderNo;
    j["productKey"] = v.productKey;
    j["productId"] = v.productId;
    j["rechargeType"] = v.rechargeType;
    j["slotId"] = v.slotId;
    j["purchaseToken"] = v.purchaseToken;
    j["orderId"] = v.orderId;
    j["purchaseState"] = v.purchaseState;
    j["clientTraceId"] = v.clientTraceId;
    j["recoverTried"] = v.recoverTried;
    j["retryCount"] = v.retryCount;
    j["updatedAt"] = v.updatedAt;
    j["accountId"] = v.accountId;
}

void from_json(const Json& j, CachedPendingPurchase& v) {
    // The reset also brings back rechargeType -1, so an entry without that member does not read as
    // type 0.
    v = {};
    if (!j.is_object())
        return;
    read(j, "orderNo", v.orderNo);
    read(j, "productKey", v.productKey);
    read(j, "productId", v.productId);
    read(j, "rechargeType", v.rechargeType);
    read(j, "slotId", v.slotId);
    read(j, "purchaseToken", v.purchaseToken);
    read(j, "orderId", v.orderId);
    read(j, "purchaseState", v.purchaseState);
    read(j, "clientTraceId", v.clientTraceId);
    read(j, "recoverTried", v.recoverTried);
    read(j, "retryCount", v.retryCount);
    read(j, "updatedAt", v.updatedAt);
    read(j, "accountId", v.accountId);
}

void to_json(Json& j, const CachedOrderStore& v) {
    j = Json::object();
    j["createdOrders"] = v.createdOrders;
    j["pendingPurchases"] = v.pendingPurchases;
}

void from_json(const Json& j, CachedOrderStore& v) {
    v = {};
    if (!j.is_object())
        return;
    readList(j, "createdOrders", v.createdOrders);
    readList(j, "pendingPurchases", v.pendingPurchases);
}

}  // namespace online
