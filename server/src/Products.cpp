/*
 * Reads the product table into a list and looks products up by store product id. parseProducts()
 * validates the rows and builds the list, rechargeProducts() runs it over the built-in text and
 * keeps the result for the life of the process, and findProduct() searches that list. A malformed
 * field fails the whole table, while a row without a product id is skipped.
 */
#include "Products.h"

#include <limits>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace server {

extern const char* const kProductTableText;

namespace {

using nlohmann::json;

// "1,680 Coins" for 1680.
std::string coinsTitle(int coins) {
    // Commas go in from the right so the positions still to come stay correct: 1234567 gets one at
    // 4, then one at 1, giving 1,234,567. Up to three digits the loop does not run.
    std::string digits = std::to_string(coins);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits + " Coins";
}

template <class T>
bool readInteger(const json& row, const char* name, T& out, std::string& error) {
    const auto it = row.find(name);
    // An absent member keeps the default already in out. The range is that of T: 3000000000 is
    // refused for the int slot but accepted for the 64-bit price.
    if (it == row.end()) {
        return true;
    }
    if (!it->is_number_integer() || it->get<std::int64_t>() < std::numeric_limits<T>::min() ||
        it->get<std::int64_t>() > std::numeric_limits<T>::max()) {
        error = fmt::format("{} must be an integer in range", name);
        return false;
    }
    out = static_cast<T>(it->get<std::int64_t>());
    return true;
}

bool readKind(const json& row, bool& consumable, std::string& error) {
    const auto it = row.find("ProductKind");
    if (it == row.end()) {
        return true;
    }
    if (*it == "Consumable" || *it == 0) {
        consumable = true;
    } else if (*it == "NonConsumable" || *it == 1) {
        consumable = false;
    } else {
        error = "ProductKind must be Consumable or NonConsumable";
        return false;
    }
    return true;
}

}  // namespace

bool parseProducts(std::string_view text, std::vector<Product>& out, std::string& error) {
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
        error = "the product table must be {\"products\": [...]}";
        return false;
    }
    std::vector<Product> products;
    for (const json& row : doc["products"]) {
        if (!row.is_object()) {
            error = "every product must be an object";
            return false;
        }
        const auto id = row.find("ProductId");
        if (id == row.end() || !id->is_string() || id->get<std::string>().empty()) {
            continue;
        }
        Product product;
        product.productId = id->get<std::string>();
        if (!readInteger(row, "SlotId", product.slot, error) ||
            !readInteger(row, "BaseCoins", product.baseCoins, error) ||
            !readInteger(row, "PriceMicros", product.priceMicros, error) ||
            !readKind(row, product.consumable, error)) {
            error = product.productId + ": " + error;
            return false;
        }
        // A product listed twice is the first row's, as the client's base coins are.
        bool known = false;
        for (const Product& earlier : products) {
            known = known || earlier.productId == product.productId;
        }
        // This comes after the fields were checked, so a bad field in a repeated row still fails
        // the table.
        if (known) {
            continue;
        }
        product.title = coinsTitle(product.baseCoins);
        products.push_back(std::move(product));
    }
    out = std::move(products);
    return true;
}

const std::vector<Product>& rechargeProducts() {
    // A local static is initialised once even when first calls run side by side; if the
    // initialiser throws, the next call tries again.
    static const std::vector<Product> products = [] {
        std::vector<Product> parsed;
        std::string error;
        if (!parseProducts(kProductTableText, parsed, error)) {
            throw std::runtime_error("the built-in product table cannot be read: " + error);
        }
        return parsed;
    }();
    return products;
}

// Gives null for an unknown id. The pointer stays valid because the list does not change once it
// is built.
const Product* findProduct(const std::string& productId) {
    for (const auto& product : rechargeProducts()) {
        if (product.productId == productId) {
            return &product;
        }
    }
    return nullptr;
}

}  // namespace server
