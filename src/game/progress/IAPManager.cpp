/*
 * Runs in-app purchases against the engine's store service and passes the results on as events.
 * Start-up is a chain: awake fills the product list, a routine connects and asks for the products,
 * their arrival triggers the fetch of earlier purchases, and the arrival of those sets
 * isInitialized, which purchasing and restoring require. A purchase then goes from request to
 * pending to confirmed, and the confirmation raises OnPurchaseSuccess. The handlers share
 * storeController, which is set when the routine starts, polled each frame and dropped on
 * destruction.
 */
#include "game/progress/IAPManager.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/system/Platform.h"

namespace Quillory {

using engine::IapOrder;
using engine::IapProduct;

// Built on the first call and kept for the rest of the process. Rows without a product id or with
// a price of 0 or less get no label, so a lookup for them finds nothing here.
const std::vector<std::pair<std::string, std::string>>& IAPManager::DefaultPriceByProductId() {
    static const std::vector<std::pair<std::string, std::string>> table = [] {
        std::vector<std::pair<std::string, std::string>> labels;
        for (const ProductRow& row : ProductTable::Shipped().Rows())
            if (!row.productId.empty() && row.priceMicros > 0)
                labels.emplace_back(row.productId, ProductTable::PriceLabel(row.priceMicros));
        return labels;
    }();
    return table;
}

void IAPManager::awake() {
    Singleton::awake();
    if (rejected())
        return;
    // A list already set on the component wins over the resource. If the resource cannot be read,
    // the list stays empty and the store connection is still attempted.
    if (listIAPProduct.empty() && !productListResource.empty()) {
        std::string error;
        if (auto table = ProductTable::Load(world().resources(), error, productListResource))
            listIAPProduct = table->StoreProducts();
        else
            engine::log::error("IAPManager: the product list cannot be read. path={} error={}",
                               productListResource, error);
    }
    startRoutine(InitializePurchasing());
}

void IAPManager::update(float dt) {
    (void)dt;
    // Null until InitializePurchasing has found the service, and again after Unsubscribe.
    if (storeController)
        storeController->poll();
}

void IAPManager::onDestroy() {
    Unsubscribe();
    Singleton::onDestroy();
}

engine::Routine IAPManager::InitializePurchasing() {
    // Either flag ends a repeated call here, so the store handlers are not subscribed twice.
    if (isInitialized || initializing_)
        co_return;
    initializing_ = true;
    try {
        storeController = &world().services().get<engine::InAppPurchases>();
        // Subscribed before connecting, so that an event raised as soon as the connection stands
        // already finds its handler.
        Subscribe();
        // Shared with the completion, which the store may still hold after this manager is gone.
        struct Connection {
            bool answered = false;
            bool connected = false;
            std::string error;
        };
        auto connection = std::make_shared<Connection>();
        storeController->connect([connection](bool ok, const std::string& message) {
            connection->answered = true;
            connection->connected = ok;
            connection->error = message;
        });
        // The predicate holds its own reference to the shared record, so the record lives as long
        // as the wait needs it. The wait has no time limit: it ends only when the store answers,
        // with success or failure.
        auto wait = engine::WaitUntil::owning([connection] { return connection->answered; });
        co_await wait;
        // A refused connection joins the other start-up errors in the catch below, which logs it
        // and raises OnInitializeFailed. The fallback text keeps the message from being empty.
        if (!connection->connected)
            throw std::runtime_error(connection->error.empty() ? "the store connection failed"
                                                               : connection->error);
        std::vector<engine::IapProductDefinition> definitions;
        for (const IAPProduct& p : listIAPProduct)
            definitions.push_back({p.productID, engine::IapProductType::Consumable});
        // The routine ends here without setting isInitialized; HandleProductsFetched and
        // HandlePurchasesFetched carry the start-up on.
        storeController->fetchProducts(definitions);
    } catch (const std::exception& e) {
        engine::log::error("IAPProductController Initialization Error: {}", e.what());
        OnInitializeFailed.invoke(e.what());
    }
}

// Each handler is added with this as its owner, which is what lets Unsubscribe remove them by
// owner. An event added here needs its matching removeAll there, or its lambda would keep a
// dangling pointer to this manager.
void IAPManager::Subscribe() {
    engine::InAppPurchases& s = *storeController;
    tokens_ = {
        s.purchasePending.add([this](const IapOrder& o) { HandlePurchasePending(o); }, this),
        s.purchaseConfirmed.add([this](const IapOrder& o) { HandlePurchaseConfirmed(o); }, this),
        s.purchaseFailed.add([this](const IapOrder& o) { HandlePurchaseFailed(o); }, this),
        s.productsFetched.add([this](const std::vector<IapProduct>& p) { HandleProductsFetched(p); }, this),
        s.productsFetchFailed.add([this](const std::string& r) { HandleProductsFetchFailed(r); }, this),
        s.purchasesFetched.add([this](const std::vector<IapOrder>& o) { HandlePurchasesFetched(o); }, this),
        s.purchasesFetchFailed.add([this](const std::string& r) { HandlePurchasesFetchFailed(r); }, this),
        s.storeDisconnected.add([this](const std::string& m) { HandleStoreDisconnected(m); }, this),
    };
}

void IAPManager::Unsubscribe() {
    if (!storeController)
        return;
    // The store service may already be gone when the world is torn down before this manager.
    engine::InAppPurchases* live = world().services().find<engine::InAppPurchases>();
    // Only the addresses are compared, so a store that is already gone is never dereferenced.
    if (live == storeController) {
        storeController->purchasePending.removeAll(this);
        storeController->purchaseConfirmed.removeAll(this);
        storeController->purchaseFailed.removeAll(this);
        storeController->productsFetched.removeAll(this);
        storeController->productsFetchFailed.removeAll(this);
        storeController->purchasesFetched.removeAll(this);
        storeController->purchasesFetchFailed.removeAll(this);
        storeController->storeDisconnected.removeAll(this);
    }
    tokens_.clear();
    // Stops the polling in update and makes GetProduct return null, although isInitialized stays
    // set.
    storeController = nullptr;
}

void IAPManager::HandleProductsFetched(const std::vector<IapProduct>& products) {
    (void)products;
    storeController->fetchPurchases();
}

void IAPManager::HandleProductsFetchFailed(const std::string& reason) {
    engine::log::error("Products fetch failed: {}", reason);
    OnInitializeFailed.invoke(reason);
}

void IAPManager::HandlePurchasesFetched(const std::vector<IapOrder>& purchases) {
    (void)purchases;
    // From here on GetProduct answers and purchases are accepted, so the flag is set before
    // listeners are told and they may buy or look up products at once.
    isInitialized = true;
    OnInitializeSuccess.invoke();
}

void IAPManager::HandlePurchasesFetchFailed(const std::string& reason) {
    engine::log::error("Purchases fetch failed: {}", reason);
}

void IAPManager::HandlePurchasePending(const IapOrder& order) {
    for (const std::string& id : order.productIds)
        engine::log::info("Purchase pending: {}", id);
    storeController->confirmPurchase(order);
}

void IAPManager::HandlePurchaseConfirmed(const IapOrder& order) {
    for (const std::string& id : order.productIds) {
        engine::log::info("Purchase confirmed: {}", id);
        // Success is raised once per product, so an order with two known ids raises it twice. An
        // id GetProduct cannot resolve is logged but raises nothing.
        if (const IapProduct* product = GetProduct(id))
            OnPurchaseSuccess.invoke(*product);
    }
}

void IAPManager::HandlePurchaseFailed(const IapOrder& order) {
    for (const std::string& id : order.productIds)
        engine::log::error("Purchase failed: {} - Reason: {}", id, order.failureReason);
    // Raised once for the whole order, however many products it names.
    OnPurchaseFailed.invoke(order);
}

void IAPManager::HandleStoreDisconnected(const std::string& message) {
    engine::log::error("Store disconnected: {}", message);
    OnInitializeFailed.invoke(message);
}

// Looks in the shipped labels first, then asks the store, and falls back to "N/A". The warning
// therefore appears only for a product without a shipped label.
std::string IAPManager::GetLocalizedPriceString(const std::string& productID) const {
    for (const auto& [id, label] : DefaultPriceByProductId())
        if (id == productID)
            return label;
    if (isInitialized) {
        if (const IapProduct* product = GetProduct(productID); product && product->availableToPurchase)
            return product->localizedPriceString;
    } else {
        engine::log::warning("IAPProductController not initialized yet");
    }
    return "N/A";
}

const IapProduct* IAPManager::GetProduct(const std::string& productID) const {
    if (!isInitialized || !storeController)
        return nullptr;
    return storeController->productById(productID);
}

void IAPManager::PurchaseProduct(const std::string& productID,
                                 std::function<void(const IapProduct&)> onSuccess) {
    if (!isInitialized) {
        engine::log::error("IAPProductController not initialized. Cannot purchase product.");
        return;
    }
    // The pointer may be null for an unknown id. A request refused here is only logged: no
    // purchase starts and onSuccess is not registered.
    const IapProduct* product = storeController->productById(productID);
    if (!product || !product->availableToPurchase) {
        engine::log::error("Product {} not found or not available for purchase", productID);
        return;
    }
    engine::log::info("Purchasing product: {}", productID);
    if (onSuccess) {
        // The token is known only after add returns, yet the handler needs it to remove itself, so
        // both share it through a pointer that is filled in afterwards.
        auto token = std::make_shared<engine::EventToken>(0);
        *token = OnPurchaseSuccess.add([this, token, productID, onSuccess](const IapProduct& bought) {
            // The event reports purchases of other products too. A handler waiting for one id
            // ignores them and stays registered until its own product is confirmed.
            if (bought.definition.id != productID)
                return;
            OnPurchaseSuccess.remove(*token);
            onSuccess(bought);
        });
    }
    // Comes after the registration, so a purchase that completes within this call still reaches
    // onSuccess.
    storeController->purchaseProduct(productID);
}

void IAPManager::RestorePurchases(std::function<void()> onComplete) {
    if (!isInitialized) {
        engine::log::error("IAPProductController not initialized. Cannot restore purchases.");
        return;
    }
    // On other platforms nothing is restored, but onComplete still runs, before the call returns,
    // so a waiting caller can go on.
    if (!engine::Platform::isIPhoneOrMacOS()) {
        engine::log::warning("Restore purchases is only supported on iOS/macOS");
        if (onComplete)
            onComplete();
        return;
    }
    engine::log::info("Restoring purchases...");
    try {
        // The completion captures only onComplete and not this, so it does not depend on the
        // manager still existing when the store answers.
        storeController->restoreTransactions([onComplete](bool success, const std::string& message) {
            if (!success) {
                engine::log::info("Restore purchases failed with message: {}", message);
                return;
            }
            engine::log::info("Restore purchases completed");
            if (onComplete)
                onComplete();
        });
    } catch (const std::exception& e) {
        engine::log::error("Restore purchases failed: {}", e.what());
        if (onComplete)
            onComplete();
    }
}

bool IAPManager::ParseProducts(const nlohmann::ordered_json& root, std::vector<IAPProduct>& out,
                               std::string& error) {
    // Accepts either a bare array or an object holding the array under "products".
    const nlohmann::ordered_json* list = &root;
    if (root.is_object()) {
        const auto it = root.find("products");
        if (it == root.end()) {
            error = "\"products\" is missing";
            return false;
        }
        list = &*it;
    }
    if (!list->is_array()) {
        error = "\"products\" must be an array";
        return false;
    }
    // Entries are gathered in a local list and moved to out only once all have parsed. If the
    // third of five is malformed, out keeps its former contents and error tells why.
    std::vector<IAPProduct> products;
    for (const auto& entry : *list) {
        IAPProduct p;
        if (!ParseStoreProduct(entry, p, error))
            return false;
        products.push_back(std::move(p));
    }
    out = std::move(products);
    return true;
}

bool IAPManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    if (auto it = props.find("productListResource"); it != props.end()) {
        if (!it->is_string()) {
            error = "\"productListResource\" must be a string";
            return false;
        }
        productListResource = it->get<std::string>();
    }
    // An inline list that is empty still lets awake read the resource. When the list is malformed,
    // a productListResource given alongside it has already been taken over.
    if (auto it = props.find("listIAPProduct"); it != props.end())
        return ParseProducts(*it, listIAPProduct, error);
    return true;
}

}  // namespace Quillory
