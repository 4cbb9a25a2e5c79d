#pragma once
// The headless in-app purchase service: answers as its fields say, at the next poll(), and records
// every call. A test sets the prices on offer and the failures it wants, then steps frames.
//
// Does: connect, fetch products (the ids in `offered`, with their prices), fetch purchases (`owned`),
// purchase (pending, or failed with `purchaseFailureReason`), confirm, restore. Does not: remember
// anything across instances.
#include <map>
#include <string>
#include <vector>

#include "engine/iap/QueuedInAppPurchases.h"

namespace engine {

class ScriptedInAppPurchases : public QueuedInAppPurchases {
  public:
    std::string connectError;                    // non-empty: connect fails with it
    std::string productsFetchError;              // non-empty: the product fetch fails with it
    std::string purchasesFetchError;             // non-empty: the purchase fetch fails with it
    std::string purchaseFailureReason;           // non-empty: purchases fail with it
    std::string restoreError;                    // non-empty: restore fails with it
    std::map<std::string, std::string> offered;  // product id -> localised price
    std::vector<IapOrder> owned;
    std::vector<std::string> calls;

    void connect(Completion done) override;
    void fetchProducts(const std::vector<IapProductDefinition>& definitions) override;
    void fetchPurchases() override;
    void confirmPurchase(const IapOrder& order) override;
    void purchaseProduct(const std::string& productId) override;
    void restoreTransactions(Completion done) override;

    // Reports the store connection lost at the next poll.
    void disconnect(const std::string& message);

    std::vector<IapProductDefinition> requestedDefinitions;

  private:
    int nextOrder_ = 0;
};

}  // namespace engine
