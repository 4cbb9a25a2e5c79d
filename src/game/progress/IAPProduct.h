#pragma once
// The authored records of the store: one product and one thing it gives. Authored in the store's
// product list resource (see IAPManager), read only afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/iap/InAppPurchases.h"
#include "game/progress/RewardType.h"

namespace Quillory {

class ProductReward {
  public:
    Quillory::RewardType rewardType = Quillory::RewardType::Coins;
    std::int32_t amount = 0;
    std::string itemID;  // authored identifier; nothing depends on it
    // The icon's picture reference: a drawn icon ("Icons/Coins", see StoreIcons) or a sprite path.
    std::string productIcon;

    Quillory::RewardType RewardType() const { return rewardType; }
    std::int32_t Amount() const { return amount; }
    const std::string& ItemID() const { return itemID; }
    const std::string& ProductIcon() const { return productIcon; }
};

class IAPProduct {
  public:
    bool bestDeal = false;  // authored; the store row never shows it
    std::string productName;
    std::string productID;
    engine::IapProductType productType = engine::IapProductType::Consumable;
    std::vector<ProductReward> rewards;

    bool BestDeal() const { return bestDeal; }
    const std::string& ProductName() const { return productName; }
    const std::string& ProductID() const { return productID; }
    engine::IapProductType ProductType() const { return productType; }
    const std::vector<ProductReward>& Rewards() const { return rewards; }
};

}  // namespace Quillory
