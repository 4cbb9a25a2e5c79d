/*
 * Logs each store request in calls at once and queues its answer for the next poll(). Most
 * outcomes are read from the public fields at delivery, so a test can still change them between
 * the call and the poll.
 */
#include "engine/iap/ScriptedInAppPurchases.h"

namespace engine {

void ScriptedInAppPurchases::connect(Completion done) {
    calls.push_back("connect");
    answer([this, done = std::move(done)] {
        if (done)
            done(connectError.empty(), connectError);
    });
}

void ScriptedInAppPurchases::fetchProducts(const std::vector<IapProductDefinition>& definitions) {
    calls.push_back("fetchProducts");
    requestedDefinitions = definitions;
    answer([this, definitions] {
        // A failed fetch leaves the earlier product list untouched.
        if (!productsFetchError.empty()) {
            productsFetchFailed.invoke(productsFetchError);
            return;
        }
        products_.clear();
        for (const IapProductDefinition& d : definitions) {
            // Ids missing from offered are still listed, but as unavailable and without a price.
            const auto it = offered.find(d.id);
            products_.push_back({d, it != offered.end(), it != offered.end() ? it->second : ""});
        }
        productsFetched.invoke(products_);
    });
}

void ScriptedInAppPurchases::fetchPurchases() {
    calls.push_back("fetchPurchases");
    answer([this] {
        if (!purchasesFetchError.empty())
            purchasesFetchFailed.invoke(purchasesFetchError);
        else
            purchasesFetched.invoke(owned);
    });
}

void ScriptedInAppPurchases::confirmPurchase(const IapOrder& order) {
    calls.push_back("confirmPurchase:" + order.orderId);
    answer([this, order] { purchaseConfirmed.invoke(order); });
}

void ScriptedInAppPurchases::purchaseProduct(const std::string& productId) {
    calls.push_back("purchaseProduct:" + productId);
    // Unlike the other failures, this reason is fixed when the call is made; changing the field
    // before the poll does not affect this order. The first id is "order-1", and offered is not
    // consulted.
    IapOrder order{"order-" + std::to_string(++nextOrder_), {productId}, purchaseFailureReason};
    answer([this, order] {
        if (order.failureReason.empty())
            purchasePending.invoke(order);
        else
            purchaseFailed.invoke(order);
    });
}

void ScriptedInAppPurchases::restoreTransactions(Completion done) {
    calls.push_back("restoreTransactions");
    answer([this, done = std::move(done)] {
        if (done)
            done(restoreError.empty(), restoreError);
    });
}

// Queued like any answer, but not recorded in calls.
void ScriptedInAppPurchases::disconnect(const std::string& message) {
    answer([this, message] { storeDisconnected.invoke(message); });
}

}  // namespace engine
