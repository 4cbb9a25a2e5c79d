/*
 * Converts the two recharge enumerations to their member names and back through one constant table
 * each, so both directions share the same spelling, and gives access by reference to strings that
 * may be absent.
 */
#include "online/commerce/RechargeProductDefinition.h"

#include <array>
#include <utility>

#include "online/support/TextCase.h"

namespace online {

namespace {

// An enumerator without a row here would be written as "" and its name would not be recognised
// when read, so a new one needs a row and a larger array size.
constexpr std::array<std::pair<RechargeType, std::string_view>, 6> TypeNames{{
    {RechargeType::Normal, "Normal"},
    {RechargeType::NoAds, "NoAds"},
    {RechargeType::DirectBuyItem, "DirectBuyItem"},
    {RechargeType::SpecialOffer, "SpecialOffer"},
    {RechargeType::TicketVip, "TicketVip"},
    {RechargeType::DirectGift, "DirectGift"},
}};

constexpr std::array<std::pair<RechargeProductKind, std::string_view>, 2> KindNames{{
    {RechargeProductKind::Consumable, "Consumable"},
    {RechargeProductKind::NonConsumable, "NonConsumable"},
}};

// The accessors return references, so the empty string must outlive the call. A local static does,
// where a temporary would leave the caller with a dangling reference.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

}  // namespace

std::string_view RechargeTypeName(RechargeType type) {
    for (const auto& [value, name] : TypeNames)
        if (value == type)
            return name;
    return "";
}

std::string_view RechargeProductKindName(RechargeProductKind kind) {
    for (const auto& [value, name] : KindNames)
        if (value == kind)
            return name;
    return "";
}

std::optional<RechargeType> ParseRechargeTypeName(std::string_view name) {
    for (const auto& [value, member] : TypeNames)
        if (EqualsIgnoreCase(member, name))
            return value;
    return std::nullopt;
}

std::optional<RechargeProductKind> ParseRechargeProductKindName(std::string_view name) {
    for (const auto& [value, member] : KindNames)
        if (EqualsIgnoreCase(member, name))
            return value;
    return std::nullopt;
}

const std::string& RechargeProductDefinition::ProductIdOrEmpty() const {
    return ProductId ? *ProductId : Empty();
}

const std::string& RechargeProductDefinition::KeyOrEmpty() const {
    return Key ? *Key : Empty();
}

}  // namespace online
