#pragma once
// Starts the store's celebration of a granted purchase, after refreshing the displays.
#include <string_view>
#include <utility>
#include <vector>

#include "online/commerce/RechargeProductDefinition.h"

namespace Quillory {

class MireloPurchaseSuccessUiBridge {
  public:
    MireloPurchaseSuccessUiBridge() = delete;
    static void Notify(const online::RechargeProductDefinition* definition);
    // The store product with that id is celebrated on the store view when both exist.
    static void Notify(std::string_view productId);
    // Refreshes the displays; the store does not celebrate gift codes. Always false.
    static bool NotifyGiftCodeRewards(const std::vector<std::pair<std::int32_t, std::int32_t>>& rewards);
};

}  // namespace Quillory
