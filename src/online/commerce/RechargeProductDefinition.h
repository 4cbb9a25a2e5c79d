#pragma once
// One entry of the recharge catalogue: a store product id tied to the server's view of the product
// (a stable key, a recharge type and a slot). Fields keep what the catalogue resource said; the
// catalogue's cleaning replaces a missing product id or reward key by "" and a price slot of 0 or
// less by the slot id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace online {

// The server's kind of recharge. Stored as its number.
enum class RechargeType : std::int32_t {
    Normal = 0,
    NoAds = 1,
    DirectBuyItem = 2,
    SpecialOffer = 3,
    TicketVip = 4,
    DirectGift = 5,
};

enum class RechargeProductKind : std::int32_t {
    Consumable = 0,
    NonConsumable = 1,
};

// Member names as the catalogue resource and the order cache write them ("SpecialOffer").
std::string_view RechargeTypeName(RechargeType type);
std::string_view RechargeProductKindName(RechargeProductKind kind);
// The member whose name equals `name` without regard to case, or absent.
std::optional<RechargeType> ParseRechargeTypeName(std::string_view name);
std::optional<RechargeProductKind> ParseRechargeProductKindName(std::string_view name);

struct RechargeProductDefinition {
    // Absent until the resource gives one; an entry without a key is dropped by the catalogue.
    std::optional<std::string> Key;
    online::RechargeType RechargeType = online::RechargeType::Normal;
    std::int32_t SlotId = 0;
    std::optional<std::string> ProductId;
    RechargeProductKind ProductKind = RechargeProductKind::Consumable;
    std::optional<std::string> RewardKey;
    bool Enabled = false;
    std::int32_t SortOrder = 0;
    std::int32_t FallbackPriceSlot = 0;

    // The product id, "" when absent (never absent after the catalogue has cleaned the entry).
    const std::string& ProductIdOrEmpty() const;
    const std::string& KeyOrEmpty() const;
};

}  // namespace online
