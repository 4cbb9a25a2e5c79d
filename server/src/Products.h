#pragma once
// The recharge products the server sells, mirroring the client's catalogue: store product id,
// slot, the base coins the client grants itself, and the list price.
#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct Product {
    std::string productId;
    int slot = 0;
    int baseCoins = 0;
    std::int64_t priceMicros = 0;
    std::string title;
    bool consumable = true;
};

const std::vector<Product>& rechargeProducts();
const Product* findProduct(const std::string& productId);

}  // namespace server
