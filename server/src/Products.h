#pragma once
// The products the server sells: the game's shipped product table, built into the server (see
// server/CMakeLists.txt), so what a purchase grants is decided by the server's own copy and never by
// anything a client sends. A row counts when it has a store product id (the first row of an id
// wins); the table's other members are the client's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Product {
    std::string productId;
    int slot = 0;
    int baseCoins = 0;  // granted by the client itself; the server records it with the payment
    std::int64_t priceMicros = 0;
    std::string title;  // "1,680 Coins"
    bool consumable = true;
};

/// Reads a product table ({"products": [...]} with "ProductId", "SlotId", "BaseCoins", "PriceMicros"
/// and "ProductKind" per row); false with `error` set when it is not one.
bool parseProducts(std::string_view text, std::vector<Product>& out, std::string& error);

/// The built-in table, read on first use; throws std::runtime_error when it cannot be read.
const std::vector<Product>& rechargeProducts();
const Product* findProduct(const std::string& productId);

}  // namespace server
