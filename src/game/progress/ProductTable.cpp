/*
 * Turns the JSON product table into ProductRow values and answers lookups over them. Load fetches
 * the JSON and passes it to Parse, which builds the rows one by one and hands a row's "Store"
 * object on to ParseStoreProduct. Faults travel upwards as text in the `error` argument, and the
 * first bad row rejects the whole table. Shipped does this once and shares the result.
 */
#include "game/progress/ProductTable.h"

#include <fmt/format.h>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace Quillory {

using Json = nlohmann::ordered_json;

namespace {

std::optional<engine::IapProductType> ParseStoreKind(const std::string& name) {
    if (name == "Consumable")
        return engine::IapProductType::Consumable;
    if (name == "NonConsumable")
        return engine::IapProductType::NonConsumable;
    if (name == "Subscription")
        return engine::IapProductType::Subscription;
    return std::nullopt;
}

// The row's kind as the catalogue writes it: the member name or its number.
bool ReadRowKind(const Json& value, engine::IapProductType& out, std::string& error) {
    // A number other than 0 or 1, and a value that is neither integer nor text, falls through to
    // the error at the end: 2 gives "unknown ProductKind 2".
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number == 0 || number == 1) {
            out = number == 0 ? engine::IapProductType::Consumable : engine::IapProductType::NonConsumable;
            return true;
        }
    } else if (value.is_string()) {
        const std::string name = value.get<std::string>();
        // The names are checked before the call because ParseStoreKind also accepts
        // "Subscription", which a row may not use. The check also guarantees that the dereferenced
        // optional holds a value.
        if (name == "Consumable" || name == "NonConsumable") {
            out = *ParseStoreKind(name);
            return true;
        }
    }
    error = "unknown ProductKind " + value.dump();
    return false;
}

// A missing member counts as success and leaves `out` at its default, while a member that is
// present must be an integer, so null and 1.0 are both refused. The value is read as 64 bits and
// compared with the limits of T first: 3000000000 for a 32-bit member is reported as out of range
// instead of being cut down by the cast.
template <class T>
bool ReadInteger(const Json& row, const char* name, T& out, std::string& error) {
    const auto it = row.find(name);
    if (it == row.end())
        return true;
    if (!it->is_number_integer()) {
        error = fmt::format("\"{}\" must be an integer", name);
        return false;
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        error = fmt::format("\"{}\" is out of range", name);
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// The id and the kind have to be read before "Store", because the store record copies both from
// the row. Unlike the integer members, a null "ProductId" is treated as missing.
bool ParseRow(const Json& entry, ProductRow& row, std::string& error) {
    if (!entry.is_object()) {
        error = "every product must be an object";
        return false;
    }
    if (const auto it = entry.find("ProductId"); it != entry.end() && !it->is_null()) {
        if (!it->is_string()) {
            error = "\"ProductId\" must be a string";
            return false;
        }
        row.productId = it->get<std::string>();
    }
    if (const auto it = entry.find("ProductKind"); it != entry.end() && !ReadRowKind(*it, row.kind, error))
        return false;
    if (!ReadInteger(entry, "SlotId", row.slotId, error) ||
        !ReadInteger(entry, "BaseCoins", row.baseCoins, error) ||
        !ReadInteger(entry, "PriceMicros", row.priceMicros, error))
        return false;
    if (const auto it = entry.find("Store"); it != entry.end()) {
        if (!it->is_object()) {
            error = "\"Store\" must be an object";
            return false;
        }
        if (it->contains("productID") || it->contains("productType")) {
            error = "\"Store\" takes its id and kind from the row";
            return false;
        }
        IAPProduct product;
        if (!ParseStoreProduct(*it, product, error))
            return false;
        // ParseStoreProduct found neither member, so it left an empty id and Consumable here; the
        // row's values replace them.
        product.productID = row.productId;
        product.productType = row.kind;
        row.store = std::move(product);
    }
    return true;
}

}  // namespace

// Fills `p` as it goes, so after a failure it may hold part of the entry; ParseRow passes a local
// and drops it in that case.
bool ParseStoreProduct(const Json& entry, IAPProduct& p, std::string& error) {
    if (!entry.is_object()) {
        error = "every product must be an object";
        return false;
    }
    // The JSON library's value() returns the default for an absent member but throws when the
    // member has an unusable type, such as text for "bestDeal", or when a reward is not an object.
    // The catch below turns this into the ordinary false with a message.
    try {
        p.bestDeal = entry.value("bestDeal", false);
        p.productName = entry.value("productName", std::string());
        p.productID = entry.value("productID", std::string());
        const std::string type = entry.value("productType", std::string("Consumable"));
        const auto kind = ParseStoreKind(type);
        if (!kind) {
            error = "unknown productType \"" + type + "\"";
            return false;
        }
        p.productType = *kind;
        p.rewards.clear();
        for (const auto& r : entry.value("rewards", Json::array())) {
            ProductReward reward;
            const std::string rewardType = r.value("rewardType", std::string("Coins"));
            const auto parsed = ParseRewardTypeName(rewardType);
            if (!parsed) {
                error = "unknown rewardType \"" + rewardType + "\"";
                return false;
            }
            reward.rewardType = *parsed;
            reward.amount = r.value("amount", 0);
            reward.itemID = r.value("itemID", std::string());
            reward.productIcon = r.value("productIcon", std::string());
            p.rewards.push_back(std::move(reward));
        }
    } catch (const Json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool ProductTable::Parse(const Json& root, std::vector<ProductRow>& out, std::string& error) {
    const auto list = root.is_object() ? root.find("products") : root.end();
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        error = "the table must be {\"products\": [...]}";
        return false;
    }
    std::vector<ProductRow> rows;
    for (const Json& entry : *list) {
        ProductRow row;
        if (!ParseRow(entry, row, error)) {
            // Each earlier entry added one row, so size() + 1 is the position of the failing one
            // counted from 1: with two rows read, the message starts with "product 3:".
            error = fmt::format("product {}: {}", rows.size() + 1, error);
            return false;
        }
        rows.push_back(std::move(row));
    }
    // Assigned only after every entry has parsed, so a failed call leaves the caller's rows as
    // they were.
    out = std::move(rows);
    return true;
}

std::optional<ProductTable> ProductTable::Load(const engine::Resources& resources, std::string& error,
                                               std::string_view path) {
    const std::optional<Json> json = resources.json(path, error);
    std::vector<ProductRow> rows;
    if (!json || !Parse(*json, rows, error))
        return std::nullopt;
    return ProductTable(std::move(rows));
}

// The static is initialised on the first call and kept for the life of the process. That includes
// a failure: the empty table stays in use and the error is logged once, with no second attempt.
const ProductTable& ProductTable::Shipped() {
    static const ProductTable table = [] {
        std::string error;
        if (auto loaded = Load(engine::Resources(engine::Resources::packagedRoot()), error))
            return std::move(*loaded);
        engine::log::error("ProductTable: the shipped table cannot be read. path={} error={}", ResourcePath,
                           error);
        return ProductTable();
    }();
    return table;
}

// Integer division drops anything below a cent. For 4990000 the dollars are 4 and the cents 499 %
// 100 = 99, giving "$4.99"; 1050000 gives "$1.05" because the cents are padded to two digits.
std::string ProductTable::PriceLabel(std::int64_t priceMicros) {
    return fmt::format("${}.{:02}", priceMicros / 1000000, (priceMicros / 10000) % 100);
}

std::vector<IAPProduct> ProductTable::StoreProducts() const {
    std::vector<IAPProduct> products;
    for (const ProductRow& row : rows_)
        if (row.store)
            products.push_back(*row.store);
    return products;
}

// Rows without an id never match, so searching for an empty id returns nullptr. With duplicate ids
// the first row wins. The pointer refers into this table's own rows and must not outlive it.
const ProductRow* ProductTable::FindByProductId(std::string_view productId) const {
    for (const ProductRow& row : rows_)
        if (!row.productId.empty() && row.productId == productId)
            return &row;
    return nullptr;
}

}  // namespace Quillory
