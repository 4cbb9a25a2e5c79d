#pragma once
// The platform's in-app purchase service: connect to the store, fetch product records and the
// purchases the store still holds, buy, confirm a pending order, restore. Every answer arrives on the
// main thread, from poll(), which the service's owner calls once per frame; no call answers before it
// returns.
//
// Backends: ScriptedInAppPurchases (headless default; tests decide every answer) and
// DesktopInAppPurchases (a desktop stand-in for the store: every requested product is on sale and a
// purchase goes through at once).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

enum class IapProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct IapProductDefinition {
    std::string id;
    IapProductType type = IapProductType::Consumable;
};

struct IapProduct {
    IapProductDefinition definition;
    bool availableToPurchase = false;
    std::string localizedPriceString;
};

// One store order: its products and, for a failed one, why it failed.
struct IapOrder {
    std::string orderId;
    std::vector<std::string> productIds;
    std::string failureReason;
};

class InAppPurchases {
  public:
    using Completion = std::function<void(bool success, const std::string& message)>;

    virtual ~InAppPurchases() = default;

    // The eight notifications.
    Event<const IapOrder&> purchasePending;
    Event<const IapOrder&> purchaseConfirmed;
    Event<const IapOrder&> purchaseFailed;
    Event<const std::vector<IapProduct>&> productsFetched;
    Event<const std::string&> productsFetchFailed;
    Event<const std::vector<IapOrder>&> purchasesFetched;
    Event<const std::string&> purchasesFetchFailed;
    Event<const std::string&> storeDisconnected;

    // Connects; `done` gets (true, "") or (false, the reason).
    virtual void connect(Completion done) = 0;
    // Asks for the store's records of these products (answered by productsFetched or its failure).
    virtual void fetchProducts(const std::vector<IapProductDefinition>& definitions) = 0;
    // Asks for the purchases the store still holds (purchasesFetched or its failure).
    virtual void fetchPurchases() = 0;
    // Tells the store a pending order was delivered; it then reports it confirmed.
    virtual void confirmPurchase(const IapOrder& order) = 0;
    // Starts buying one product (purchasePending, or purchaseFailed).
    virtual void purchaseProduct(const std::string& productId) = 0;
    virtual void restoreTransactions(Completion done) = 0;

    // The fetched product records; a product by id, or absent.
    virtual const std::vector<IapProduct>& products() const = 0;
    const IapProduct* productById(const std::string& productId) const;

    // Delivers the answers that have arrived. Main thread, once per frame.
    virtual void poll() = 0;

    static std::unique_ptr<InAppPurchases> createDefault();
};

}  // namespace engine
