#pragma once
// The online layer's list of purchasable ("recharge") products, read once from the packaged resource
// "Config/RechargeProductCatalog", cleaned, ordered and then only read. A store row can be bought
// online only when an enabled entry carries its product id; the billing bridge and order recovery
// look entries up here too.
//
// Resource: {"products": [ {...}, ... ]}. Member names match the fields without regard to case,
// other members are ignored, a missing member leaves the field at its default, and the two
// enumerations take the number or the member name. An entry is offered only with "Enabled": true.
// A missing or malformed resource never stops the app: the catalogue is then empty.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "online/commerce/RechargeProductDefinition.h"

namespace engine {
class Resources;
}

namespace online {

struct RechargeProductCatalogConfig {
    std::vector<RechargeProductDefinition> products;
};

class RechargeProductCatalog {
  public:
    static constexpr const char* ResourcePath = "Config/RechargeProductCatalog";

    // The process-wide catalogue, loaded from the current world's resources on first use.
    static RechargeProductCatalog& Instance();
    // Puts a catalogue in place of the process-wide one (nullptr: loaded again on next use).
    static void ReplaceInstance(std::unique_ptr<RechargeProductCatalog> catalog);

    // Loads the resource from `resources` (LoadDefinitions).
    explicit RechargeProductCatalog(const engine::Resources& resources);
    // A catalogue of already parsed entries, cleaned as a loaded one is.
    explicit RechargeProductCatalog(std::vector<RechargeProductDefinition> products);

    // A fresh list of the enabled entries, in catalogue order.
    std::vector<RechargeProductDefinition> AllProducts() const;
    // The first enabled entry with that type and slot, or absent.
    const RechargeProductDefinition* GetProduct(RechargeType rechargeType, std::int32_t slotId) const;
    // Every kept entry, enabled or not, in catalogue order.
    const std::vector<RechargeProductDefinition>& Definitions() const { return definitions; }

    // Reads the resource's text; throws std::runtime_error with the reason when it is not a
    // catalogue. The text "null" is an empty catalogue.
    static RechargeProductCatalogConfig Parse(std::string_view text);
    // Drops entries without a key, fills the missing strings and price slots, and orders the result
    // by SortOrder, then Key (stable).
    static std::vector<RechargeProductDefinition> SanitizeDefinitions(
        std::vector<RechargeProductDefinition> products);

  private:
    static std::vector<RechargeProductDefinition> LoadDefinitions(const engine::Resources& resources);

    std::vector<RechargeProductDefinition> definitions;
};

}  // namespace online
