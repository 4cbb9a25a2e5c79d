// The recharge catalogue resource: read, cleaned and looked up. Parse refuses a bad text only with
// its documented error; the cleaned list keeps its promises (keys, filled strings and price slots,
// order); a catalogue loaded from the resource never stops the app.
#include <stdexcept>

#include "FuzzSupport.h"
#include "engine/core/Resources.h"
#include "online/commerce/RechargeProductCatalog.h"

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::RechargeProductCatalog;
    const std::string_view text = fuzz::Text(data, size);

    std::vector<online::RechargeProductDefinition> products;
    try {
        products = RechargeProductCatalog::Parse(text).products;
    } catch (const std::runtime_error&) {
        products.clear();
    }
    const RechargeProductCatalog catalog(products);
    const auto& kept = catalog.Definitions();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& d = kept[i];
        Check(d.Key && !d.Key->empty() && d.ProductId && d.RewardKey);
        Check(d.FallbackPriceSlot > 0 || d.FallbackPriceSlot == d.SlotId);
        if (i > 0)
            Check(kept[i - 1].SortOrder < d.SortOrder ||
                  (kept[i - 1].SortOrder == d.SortOrder && *kept[i - 1].Key <= *d.Key));
        if (d.Enabled) {
            const auto* found = catalog.GetProduct(d.RechargeType, d.SlotId);
            Check(found && found->Enabled && found->RechargeType == d.RechargeType &&
                  found->SlotId == d.SlotId);
        }
    }
    Check(catalog.AllProducts().size() <= kept.size());

    // The same text as the packaged resource.
    engine::Resources resources(engine::Resources::packagedRoot());
    resources.addOverride(RechargeProductCatalog::ResourcePath, std::string(text));
    const RechargeProductCatalog loaded(resources);
    Check(loaded.Definitions().size() == kept.size());
    return 0;
}
