#pragma once
// The one table of the products the game sells, shipped as "Config/RechargeProductCatalog": one row
// per product with its store product id, slot, kind, the base coins a purchase grants, the list price
// in millionths of a dollar and, for a product shown on the store screen, its store record under
// "Store" (name, best-deal flag, authored rewards; the id and kind come from the row). The online
// catalogue reads its own members of the same rows, and the game server builds the same file into
// its binary, so the store rows, the catalogue, the base coins and the server's products cannot drift
// apart.
//
// Row members (exact names): "ProductId" (text), "SlotId" (integer), "ProductKind" ("Consumable",
// "NonConsumable" or 0/1), "BaseCoins" (integer), "PriceMicros" (integer), "Store" (object, optional).
// Missing members keep their defaults; the catalogue's other members are not read here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/progress/IAPProduct.h"

namespace engine {
class Resources;
}

namespace Quillory {

struct ProductRow {
    std::string productId;
    std::int32_t slotId = 0;
    engine::IapProductType kind = engine::IapProductType::Consumable;
    std::int32_t baseCoins = 0;
    std::int64_t priceMicros = 0;
    // The store screen's record of the product, when it is listed there.
    std::optional<IAPProduct> store;
};

// Reads one store record in its authored form ("productName", "productID", "productType", "bestDeal",
// "rewards"); false with a message when it has the wrong shape.
bool ParseStoreProduct(const nlohmann::ordered_json& entry, IAPProduct& out, std::string& error);

class ProductTable {
  public:
    static constexpr const char* ResourcePath = "Config/RechargeProductCatalog";

    ProductTable() = default;
    explicit ProductTable(std::vector<ProductRow> rows) : rows_(std::move(rows)) {}

    // Reads {"products": [...]}; false with a message when the table or a row has the wrong shape.
    static bool Parse(const nlohmann::ordered_json& root, std::vector<ProductRow>& out, std::string& error);
    // The table at `path` in `resources`; absent with the reason when it is missing or malformed.
    static std::optional<ProductTable> Load(const engine::Resources& resources, std::string& error,
                                            std::string_view path = ResourcePath);
    // The table of the packaged resources, read once; empty (and logged) when it cannot be read.
    static const ProductTable& Shipped();

    // "$0.99" for 990000.
    static std::string PriceLabel(std::int64_t priceMicros);

    const std::vector<ProductRow>& Rows() const { return rows_; }
    // The store screen's products, in table order.
    std::vector<IAPProduct> StoreProducts() const;
    const ProductRow* FindByProductId(std::string_view productId) const;

  private:
    std::vector<ProductRow> rows_;
};

}  // namespace Quillory
