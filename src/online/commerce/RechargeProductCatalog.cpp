/*
 * Turns the catalogue's JSON text into a sorted list of product entries and answers lookups on it.
 * Data moves one way: LoadDefinitions fetches the text, Parse builds raw entries through the Read
 * helpers, and SanitizeDefinitions cleans and sorts them into the list that the lookups scan. The
 * Read helpers report bad values by throwing, and LoadDefinitions turns that into a log line and
 * an empty list. Instance and ReplaceInstance share one owning slot.
 */
#include "online/commerce/RechargeProductCatalog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "online/support/TextCase.h"

namespace online {

namespace {

// Members are kept in the order of the file, so when one is repeated in another letter case the
// one written last wins.
using Json = nlohmann::ordered_json;

// As a function-local static, the pointer is set up on the first call, so it does not depend on
// the order in which globals elsewhere are initialized.
std::unique_ptr<RechargeProductCatalog>& Slot() {
    static std::unique_ptr<RechargeProductCatalog> instance;
    return instance;
}

// Being noreturn, it can end a reader that returns a value without a dummy return after it. The
// text joins field and reason, as in "SlotId is out of range".
[[noreturn]] void Fail(std::string_view field, std::string_view what) {
    throw std::runtime_error(fmt::format("{} {}", field, what));
}

// Numbers and booleans are taken as their JSON text, so a ProductId of 101 becomes "101". Objects
// and arrays fail.
std::optional<std::string> ReadString(const Json& v, std::string_view field) {
    if (v.is_null())
        return std::nullopt;
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number() || v.is_boolean())
        return v.dump();
    Fail(field, "must be a string");
}

std::int32_t ReadInt(const Json& v, std::string_view field) {
    if (v.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, and one above the signed 64-bit
        // range would turn negative if read as signed, so each form is compared in its own type
        // before narrowing. 3000000000 fails here.
        if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()
                                   : (v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max() ||
                                      v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min()))
            Fail(field, "is out of range");
        return static_cast<std::int32_t>(v.get<std::int64_t>());
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A real passes only without a fraction: 3.0 gives 3, 3.5 fails. The range is checked
        // before the cast because converting a double that does not fit is undefined behaviour.
        if (!std::isfinite(d) || d != std::trunc(d) || d > std::numeric_limits<std::int32_t>::max() ||
            d < std::numeric_limits<std::int32_t>::min())
            Fail(field, "must be a whole number");
        return static_cast<std::int32_t>(d);
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        const std::string_view t = TrimAscii(s);
        std::int32_t out = 0;
        // The whole trimmed text must be consumed: " 12 " gives 12, while "12a" stops early and
        // "+5" is refused, as from_chars takes no plus sign.
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty())
            return out;
    }
    Fail(field, "must be a whole number");
}

bool ReadBool(const Json& v, std::string_view field) {
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (EqualsIgnoreCase(TrimAscii(s), "true"))
            return true;
        if (EqualsIgnoreCase(TrimAscii(s), "false"))
            return false;
    }
    Fail(field, "must be true or false");
}

// A member name, or a number (or a text of one); numbers outside the list are kept as they are.
template <class E>
E ReadEnum(const Json& v, std::string_view field, std::optional<E> (*byName)(std::string_view)) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // Names are tried before numbers, so "SpecialOffer" gives 3 at once, while "3" matches no
        // name and is read as a number further down.
        if (auto e = byName(TrimAscii(s)))
            return *e;
    }
    // Values outside the list can be cast because both enumerations have std::int32_t as their
    // fixed underlying type. A real such as 2.0 is not taken.
    if (v.is_number_integer())
        return static_cast<E>(ReadInt(v, field));
    if (v.is_string()) {
        // The number error is swallowed so that an unknown word is reported as not being a known
        // member.
        try {
            return static_cast<E>(ReadInt(v, field));
        } catch (const std::runtime_error&) {
        }
    }
    Fail(field, "is not a known member");
}

RechargeProductDefinition ReadDefinition(const Json& entry) {
    RechargeProductDefinition d;
    // Null resets a field to its default, even after an earlier value: "SlotId": 5 followed by
    // "slotid": null leaves 0.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (EqualsIgnoreCase(k, "Key"))
            d.Key = ReadString(v, "Key");
        else if (EqualsIgnoreCase(k, "RechargeType"))
            d.RechargeType = v.is_null() ? RechargeType::Normal
                                         : ReadEnum<RechargeType>(v, "RechargeType", ParseRechargeTypeName);
        else if (EqualsIgnoreCase(k, "SlotId"))
            d.SlotId = v.is_null() ? 0 : ReadInt(v, "SlotId");
        else if (EqualsIgnoreCase(k, "ProductId"))
            d.ProductId = ReadString(v, "ProductId");
        else if (EqualsIgnoreCase(k, "ProductKind"))
            d.ProductKind =
                v.is_null() ? RechargeProductKind::Consumable
                            : ReadEnum<RechargeProductKind>(v, "ProductKind", ParseRechargeProductKindName);
        else if (EqualsIgnoreCase(k, "RewardKey"))
            d.RewardKey = ReadString(v, "RewardKey");
        else if (EqualsIgnoreCase(k, "Enabled"))
            d.Enabled = v.is_null() ? false : ReadBool(v, "Enabled");
        else if (EqualsIgnoreCase(k, "SortOrder"))
            d.SortOrder = v.is_null() ? 0 : ReadInt(v, "SortOrder");
        else if (EqualsIgnoreCase(k, "FallbackPriceSlot"))
            d.FallbackPriceSlot = v.is_null() ? 0 : ReadInt(v, "FallbackPriceSlot");
    }
    return d;
}

}  // namespace

RechargeProductCatalogConfig RechargeProductCatalog::Parse(std::string_view text) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {
        throw std::runtime_error(e.what());
    }
    RechargeProductCatalogConfig config;
    if (root.is_null())
        return config;
    if (!root.is_object())
        throw std::runtime_error("the catalogue must be a JSON object");
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!EqualsIgnoreCase(it.key(), "products"))
            continue;
        const Json& list = it.value();
        // A later match in another letter case replaces the earlier list instead of adding to it,
        // and a null one leaves it empty.
        config.products.clear();
        if (list.is_null())
            continue;
        if (!list.is_array())
            throw std::runtime_error("products must be an array");
        for (const Json& entry : list) {
            if (entry.is_null()) {
                // Kept as an absent entry, which the cleaning drops.
                config.products.push_back({});
                continue;
            }
            if (!entry.is_object())
                throw std::runtime_error("every product must be an object");
            // A bad field throws out of the whole parse, so one wrong entry leaves LoadDefinitions
            // with no products at all.
            config.products.push_back(ReadDefinition(entry));
        }
    }
    return config;
}

std::vector<RechargeProductDefinition> RechargeProductCatalog::SanitizeDefinitions(
    std::vector<RechargeProductDefinition> products) {
    std::vector<RechargeProductDefinition> result;
    for (RechargeProductDefinition& d : products) {
        // The trim is only for the test: a kept key retains its surrounding blanks.
        if (!d.Key || TrimAscii(*d.Key).empty())
            continue;
        if (!d.ProductId)
            d.ProductId = std::string();
        if (!d.RewardKey)
            d.RewardKey = std::string();
        // With SlotId 3, a price slot of 0 becomes 3, and one of 7 stays 7.
        if (d.FallbackPriceSlot <= 0)
            d.FallbackPriceSlot = d.SlotId;
        result.push_back(std::move(d));
    }
    // Must run after the loop above, since the comparison dereferences Key. Keys compare character
    // by character, so "p10" comes before "p2"; full ties keep their input order.
    std::stable_sort(result.begin(), result.end(),
                     [](const RechargeProductDefinition& a, const RechargeProductDefinition& b) {
                         if (a.SortOrder != b.SortOrder)
                             return a.SortOrder < b.SortOrder;
                         return *a.Key < *b.Key;
                     });
    return result;
}

std::vector<RechargeProductDefinition> RechargeProductCatalog::LoadDefinitions(
    const engine::Resources& resources) {
    const std::optional<std::string> text = resources.text(ResourcePath);
    if (!text) {
        engine::log::warning(
            "RechargeProductCatalog: config asset not found at Resources/Config/RechargeProductCatalog");
        return {};
    }
    try {
        return SanitizeDefinitions(Parse(*text).products);
    } catch (const std::exception& e) {
        engine::log::error("RechargeProductCatalog parse failed: {}", e.what());
        return {};
    }
}

RechargeProductCatalog::RechargeProductCatalog(const engine::Resources& resources)
    : definitions(LoadDefinitions(resources)) {}

RechargeProductCatalog::RechargeProductCatalog(std::vector<RechargeProductDefinition> products)
    : definitions(SanitizeDefinitions(std::move(products))) {}

// An empty catalogue left by a failed load still fills the slot, so the load is not tried again
// until ReplaceInstance clears it.
RechargeProductCatalog& RechargeProductCatalog::Instance() {
    std::unique_ptr<RechargeProductCatalog>& slot = Slot();
    if (!slot) {
        if (engine::World* world = engine::World::current())
            slot = std::make_unique<RechargeProductCatalog>(world->resources());
        else
            slot = std::make_unique<RechargeProductCatalog>(
                engine::Resources(engine::Resources::packagedRoot()));
    }
    return *slot;
}

// Destroys the previous catalogue, which ends the life of references from Instance and pointers
// from GetProduct that were taken from it.
void RechargeProductCatalog::ReplaceInstance(std::unique_ptr<RechargeProductCatalog> catalog) {
    Slot() = std::move(catalog);
}

std::vector<RechargeProductDefinition> RechargeProductCatalog::AllProducts() const {
    std::vector<RechargeProductDefinition> out;
    for (const RechargeProductDefinition& d : definitions)
        if (d.Enabled)
            out.push_back(d);
    return out;
}

const RechargeProductDefinition* RechargeProductCatalog::GetProduct(RechargeType rechargeType,
                                                                    std::int32_t slotId) const {
    // Disabled entries are passed over, so they cannot hide a later enabled one with the same type
    // and slot. The pointer leads into definitions and lasts as long as the catalogue does.
    for (const RechargeProductDefinition& d : definitions)
        if (d.Enabled && d.RechargeType == rechargeType && d.SlotId == slotId)
            return &d;
    return nullptr;
}

}  // namespace online
