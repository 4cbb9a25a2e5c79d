/*
 * Holds the fixed price list and looks products up in it by a linear search over the id.
 */
#include "Products.h"

namespace server {

// Prices are in millionths of a currency unit, so 990000 is 0.99. The static list is built once,
// on first use.
const std::vector<Product>& rechargeProducts() {
    static const std::vector<Product> products = {
        {"com.tessivane.gp99", 1, 150, 990000, "150 Coins", true},
        {"com.tessivane.gp499", 2, 800, 4990000, "800 Coins", true},
        {"com.tessivane.gp999", 3, 1680, 9990000, "1,680 Coins", true},
        {"com.tessivane.gp1499", 4, 2560, 14990000, "2,560 Coins", true},
        {"com.tessivane.gp1999", 5, 3840, 19990000, "3,840 Coins", true},
        {"com.tessivane.gp2999", 6, 6400, 29990000, "6,400 Coins", true},
        {"com.tessivane.gp4999", 7, 12800, 49990000, "12,800 Coins", true},
        {"com.tessivane.gp9999", 8, 25600, 99990000, "25,600 Coins", true},
        {"com.tessivane.gp19999", 9, 51200, 199990000, "51,200 Coins", true},
    };
    return products;
}

// The pointer refers to the static list and stays valid while the program runs; an unknown id
// gives nullptr.
const Product* findProduct(const std::string& productId) {
    for (const auto& product : rechargeProducts()) {
        if (product.productId == productId) {
            return &product;
        }
    }
    return nullptr;
}

}  // namespace server
