#pragma once
// The persistent cache of purchases in progress: server orders the client created, and store
// purchases made but not yet confirmed as paid. Kept as one JSON text under CacheKey; each list is
// an array of objects whose members are the field names below, in this order.
//
// Reading is lenient entry by entry, because an entry may stand for money already paid: a member
// that is missing, null or of another type keeps its default, and only an array element that is
// not an object is skipped. A text that is not JSON at all reads as an empty cache.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace online {

struct CachedCreatedOrder {
    std::string orderNo;
    std::string productKey;
    std::string productId;
    // "Consumable" or "NonConsumable".
    std::string productKind;
    std::int32_t slotId = 0;
    std::int32_t rechargeType = 0;
    // Unix seconds, UTC.
    std::int64_t createdAt = 0;
    // The account the order was created under; "" for entries written before accounts were recorded.
    std::string accountId;

    bool operator==(const CachedCreatedOrder&) const = default;
};

struct CachedPendingPurchase {
    // "" when there is none.
    std::string orderNo;
    std::string productKey;
    std::string productId;
    // -1 when there is none.
    std::int32_t rechargeType = -1;
    std::int32_t slotId = 0;
    // Identifies the entry.
    std::string purchaseToken;
    std::string orderId;
    // "PURCHASED", "PENDING" or "UNSPECIFIED".
    std::string purchaseState;
    std::string clientTraceId;
    bool recoverTried = false;
    std::int32_t retryCount = 0;
    // Unix seconds, UTC.
    std::int64_t updatedAt = 0;
    std::string accountId;

    bool operator==(const CachedPendingPurchase&) const = default;
};

struct CachedOrderStore {
    static constexpr const char* CacheKey = "google_sdk_order_cache";

    std::vector<CachedCreatedOrder> createdOrders;
    std::vector<CachedPendingPurchase> pendingPurchases;

    bool operator==(const CachedOrderStore&) const = default;
};

void to_json(nlohmann::ordered_json& j, const CachedCreatedOrder& v);
void from_json(const nlohmann::ordered_json& j, CachedCreatedOrder& v);
void to_json(nlohmann::ordered_json& j, const CachedPendingPurchase& v);
void from_json(const nlohmann::ordered_json& j, CachedPendingPurchase& v);
void to_json(nlohmann::ordered_json& j, const CachedOrderStore& v);
void from_json(const nlohmann::ordered_json& j, CachedOrderStore& v);

}  // namespace online
