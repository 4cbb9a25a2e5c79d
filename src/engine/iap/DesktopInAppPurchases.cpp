/*
 * Plays a store that accepts purchases without payment. Each call queues a closure through
 * answer(), and poll() later runs it and raises the event. The closures capture their arguments by
 * value because the caller's references may be gone by then. Products must be fetched before
 * buying, since both purchase and confirmation look ids up in products_.
 */
#include "engine/iap/DesktopInAppPurchases.h"

#include "engine/core/Log.h"

namespace engine {

void DesktopInAppPurchases::connect(Completion done) {
    answer([done = std::move(done)] {
        if (done)
            done(true, "");
    });
}

void DesktopInAppPurchases::fetchProducts(const std::vector<IapProductDefinition>& definitions) {
    answer([this, definitions] {
        products_.clear();
        for (const IapProductDefinition& d : definitions) {
            const auto it = prices_.find(d.id);
            products_.push_back({d, true, it != prices_.end() ? it->second : ""});
        }
        productsFetched.invoke(products_);
    });
}

void DesktopInAppPurchases::fetchPurchases() {
    answer([this] { purchasesFetched.invoke(held_); });
}

void DesktopInAppPurchases::confirmPurchase(const IapOrder& order) {
    answer([this, order] {
        for (const std::string& id : order.productIds) {
            // Only fetched, non-consumable products are held; consumables are confirmed but never
            // show up in fetchPurchases().
            const IapProduct* p = productById(id);
            if (p && p->definition.type != IapProductType::Consumable)
                held_.push_back({order.orderId, {id}, ""});
        }
        purchaseConfirmed.invoke(order);
    });
}

void DesktopInAppPurchases::purchaseProduct(const std::string& productId) {
    IapOrder order{"desktop-" + std::to_string(++nextOrder_), {productId}, ""};
    answer([this, order] {
        // The lookup happens at delivery, so a product fetch queued just before the purchase
        // already counts.
        if (!productById(order.productIds.front())) {
            IapOrder failed = order;
            failed.failureReason = "ProductUnavailable";
            purchaseFailed.invoke(failed);
            return;
        }
        log::info("DesktopInAppPurchases: purchase accepted without payment. productId={}",
                  order.productIds.front());
        purchasePending.invoke(order);
    });
}

void DesktopInAppPurchases::restoreTransactions(Completion done) {
    answer([done = std::move(done)] {
        if (done)
            done(true, "");
    });
}

}  // namespace engine
