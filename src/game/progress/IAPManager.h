#pragma once
// The store's scene service: the authored list of store products, the connection to the platform's
// in-app purchase service, and the products' price labels. Reached through the service registry;
// lives for the whole process (first instance kept).
//
// A store row does not buy through this manager (it goes through the recharge catalogue and the
// online purchase flow); PurchaseProduct and RestorePurchases are the direct paths of the purchase
// service, and restore exists on Apple platforms only.
//
// Initialisation starts at creation: subscribe the eight notifications, connect, then fetch the
// products (all registered as consumables) and the purchases the store holds; only when both have
// arrived is the manager initialised, and it stays so. A failed initialisation is not retried.
// The purchase service's answers are delivered from this manager's per-frame step.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Singleton.h"
#include "engine/iap/InAppPurchases.h"
#include "game/progress/IAPProduct.h"
#include "game/progress/ProductTable.h"

namespace Quillory {

class IAPManager : public engine::Singleton<IAPManager, engine::SingletonPolicy::KeepFirst> {
  public:
    // The fixed price labels, from the list prices of the shipped product table; they win over the
    // store's localised prices.
    static const std::vector<std::pair<std::string, std::string>>& DefaultPriceByProductId();

    // The product table whose store rows make the list ("" leaves listIAPProduct as set in code).
    std::string productListResource = ProductTable::ResourcePath;
    std::vector<IAPProduct> listIAPProduct;

    engine::Event<> OnInitializeSuccess;
    engine::Event<const std::string&> OnInitializeFailed;
    engine::Event<const engine::IapProduct&> OnPurchaseSuccess;
    engine::Event<const engine::IapOrder&> OnPurchaseFailed;

    const std::vector<IAPProduct>& ListIAPProduct() const { return listIAPProduct; }
    bool IsInitialized() const { return isInitialized; }

    std::string GetLocalizedPriceString(const std::string& productID) const;
    std::string GetLocalizedPriceString(const IAPProduct& product) const {
        return GetLocalizedPriceString(product.productID);
    }
    const engine::IapProduct* GetProduct(const std::string& productID) const;
    const engine::IapProduct* GetProduct(const IAPProduct& product) const {
        return GetProduct(product.productID);
    }

    void PurchaseProduct(const std::string& productID,
                         std::function<void(const engine::IapProduct&)> onSuccess = {});
    void PurchaseProduct(const IAPProduct& product,
                         std::function<void(const engine::IapProduct&)> onSuccess = {}) {
        PurchaseProduct(product.productID, std::move(onSuccess));
    }
    void RestorePurchases(std::function<void()> onComplete = {});

    // Reads a product list authored with a scene ({"products": [...]} of store records, see
    // ParseStoreProduct); false with a message when an entry has the wrong shape.
    static bool ParseProducts(const nlohmann::ordered_json& list, std::vector<IAPProduct>& out,
                              std::string& error);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

  private:
    engine::Routine InitializePurchasing();
    void Subscribe();
    void Unsubscribe();

    void HandlePurchasePending(const engine::IapOrder& order);
    void HandlePurchaseConfirmed(const engine::IapOrder& order);
    void HandlePurchaseFailed(const engine::IapOrder& order);
    void HandleProductsFetched(const std::vector<engine::IapProduct>& products);
    void HandleProductsFetchFailed(const std::string& reason);
    void HandlePurchasesFetched(const std::vector<engine::IapOrder>& purchases);
    void HandlePurchasesFetchFailed(const std::string& reason);
    void HandleStoreDisconnected(const std::string& message);

    engine::InAppPurchases* storeController = nullptr;
    bool isInitialized = false;
    bool initializing_ = false;
    std::vector<engine::EventToken> tokens_;
};

}  // namespace Quillory
