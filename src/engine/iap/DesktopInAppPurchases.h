#pragma once
// The desktop stand-in for the phone's in-app purchase service. No money moves on a desktop.
//
// Does: connect at once; put every requested product on sale, priced from `prices` (the id's entry,
// else no price text); let every purchase go through (pending, then confirmed once the caller
// confirms); keep the non-consumable products bought in this run as the store's held purchases;
// restore successfully. Does not: keep anything after the process ends, fail, or ask the player.
#include <map>
#include <string>
#include <vector>

#include "engine/iap/QueuedInAppPurchases.h"

namespace engine {

class DesktopInAppPurchases : public QueuedInAppPurchases {
  public:
    explicit DesktopInAppPurchases(std::map<std::string, std::string> prices = {})
        : prices_(std::move(prices)) {}

    void connect(Completion done) override;
    void fetchProducts(const std::vector<IapProductDefinition>& definitions) override;
    void fetchPurchases() override;
    void confirmPurchase(const IapOrder& order) override;
    void purchaseProduct(const std::string& productId) override;
    void restoreTransactions(Completion done) override;

  private:
    std::map<std::string, std::string> prices_;
    std::vector<IapOrder> held_;
    int nextOrder_ = 0;
};

}  // namespace engine
