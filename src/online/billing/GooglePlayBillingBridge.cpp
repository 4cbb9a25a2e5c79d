/*
 * Drives the Google Play Billing client through Java calls and brings its asynchronous answers
 * back to the callers. Initialize connects, the setup answer starts a product query, and the
 * product answer fills the price and detail maps. Purchase launches at once if the product's
 * details are loaded; otherwise it takes the same connect and query path and launches from there.
 * The listeners only read values and queue work, so bridge state changes when the dispatcher
 * drains, not on a Java thread. A stored callback is moved out of its member before it is called,
 * because it may start the next request.
 */
#include "online/billing/GooglePlayBillingBridge.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/Log.h"
#include "engine/java/JavaProxy.h"
#include "engine/java/Jvm.h"

namespace online {

using engine::java::JavaObject;
using engine::java::JavaProxy;

namespace {

constexpr const char* ActivityUnavailableText = "Google Play Billing current activity is unavailable.";
constexpr const char* NotConfiguredText = "Google Play Billing product is not configured.";

const char* flag(bool v) {
    return v ? "True" : "False";
}

std::string orMarker(const std::string& v, const char* marker = "<empty>") {
    return v.empty() ? std::string(marker) : v;
}

std::string api(const char* name) {
    return std::string(GooglePlayBillingBridge::ApiPackage) + name;
}

std::string joined(const std::vector<std::string>& ids) {
    return fmt::format("{}", fmt::join(ids, ", "));
}

// Gives -1 for a missing result as well as for a failed call, so the handlers need no null check
// of their own.
int responseCodeOf(const JavaObject& result) {
    if (!result)
        return -1;
    return result.call<int>("getResponseCode").valueOr(-1);
}

std::string debugMessageOf(const JavaObject& result) {
    return GooglePlayBillingBridge::SafeCallString(result, "getDebugMessage");
}

// A null or unreadable list counts as empty, so a loop over it does not run.
int listSize(const JavaObject& list) {
    return list ? list.listSize().valueOr(0) : 0;
}

JavaObject listGet(const JavaObject& list, int index) {
    return list ? list.listGet(index).valueOr(JavaObject()) : JavaObject();
}

// A null target or a failed call gives a null object, which lets calls be chained: if
// getAccountIdentifiers yields null, SafeCallString on it returns an empty string. It also serves
// to probe for methods that a library version may not have.
JavaObject callObject(const JavaObject& target, const char* method) {
    return target ? target.call<JavaObject>(method).valueOr(JavaObject()) : JavaObject();
}

}  // namespace

// The proxies' common part: the owner bridge, held weakly and reached only through work queued for
// the main thread.
class GooglePlayBillingBridge::Listener : public JavaProxy {
  public:
    explicit Listener(std::weak_ptr<GooglePlayBillingBridge*> owner) : owner_(std::move(owner)) {}

  protected:
    // The action holds the weak owner and the work by value, so it may outlive both the listener
    // and the bridge; once the bridge is gone, lock() fails and the work is dropped. The lock
    // keeps only the pointer cell alive, not the bridge, so the bridge has to be destroyed on the
    // thread that drains the queue.
    template <class F>
    void Post(F work) {
        BillingCallbackDispatcher::Enqueue([owner = owner_, work = std::move(work)] {
            if (auto living = owner.lock())
                work(**living);
        });
    }
    // A missing argument becomes a null object, which responseCodeOf turns into -1 and listSize
    // into 0.
    static JavaObject Arg(const std::vector<JavaObject>& args, std::size_t i) {
        return i < args.size() ? args[i] : JavaObject();
    }

  private:
    std::weak_ptr<GooglePlayBillingBridge*> owner_;
};

// Carries the ids that were wanted when the connection was started, so the setup answer queries
// exactly those, even if lastProductIds has changed in the meantime.
class GooglePlayBillingBridge::BillingClientStateListener final : public Listener {
  public:
    BillingClientStateListener(std::weak_ptr<GooglePlayBillingBridge*> owner, std::vector<std::string> ids)
        : Listener(std::move(owner)), productIds(std::move(ids)) {}

    JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) override {
        if (method == "onBillingSetupFinished") {
            // Code and message are read here, on the calling thread, so the queued work carries
            // plain values and no Java result object.
            const JavaObject result = Arg(args, 0);
            Post([code = responseCodeOf(result), message = debugMessageOf(result), ids = productIds](
                     GooglePlayBillingBridge& b) { b.OnBillingSetupFinished(code, message, ids); });
        } else if (method == "onBillingServiceDisconnected") {
            Post([](GooglePlayBillingBridge& b) { b.OnBillingServiceDisconnected(); });
        }
        // Methods not named above are ignored, and the two that are handled return void in Java,
        // so a null object serves as the answer.
        return {};
    }

    std::vector<std::string> productIds;
};

class GooglePlayBillingBridge::BillingProductDetailsResponseListener final : public Listener {
  public:
    using Listener::Listener;
    JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) override {
        if (method == "onProductDetailsResponse") {
            const JavaObject result = Arg(args, 0);
            // The second argument is handed on as it came, because it may be a list or an object
            // wrapping one; OnProductDetailsResponse tells them apart.
            Post([code = responseCodeOf(result), message = debugMessageOf(result), answer = Arg(args, 1)](
                     GooglePlayBillingBridge& b) { b.OnProductDetailsResponse(code, message, answer); });
        }
        return {};
    }
};

// Set once when the client is built and then used for all of its purchases. An update therefore
// does not say which request it answers; OnPurchasesUpdated works that out from the pending state.
class GooglePlayBillingBridge::BillingPurchasesUpdatedListener final : public Listener {
  public:
    using Listener::Listener;
    JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) override {
        if (method == "onPurchasesUpdated") {
            const JavaObject result = Arg(args, 0);
            Post([code = responseCodeOf(result), message = debugMessageOf(result), purchases = Arg(args, 1)](
                     GooglePlayBillingBridge& b) { b.OnPurchasesUpdated(code, message, purchases); });
        }
        return {};
    }
};

class GooglePlayBillingBridge::BillingPurchasesResponseListener final : public Listener {
  public:
    using Listener::Listener;
    JavaObject invoke(const std::string& method, const std::vector<JavaObject>& args) override {
        if (method == "onQueryPurchasesResponse") {
            // The debug message is left behind, since a restore callback takes only records and
            // has no place for an error.
            Post([code = responseCodeOf(Arg(args, 0)), purchases = Arg(args, 1)](GooglePlayBillingBridge& b) {
                b.OnQueryPurchasesResponse(code, purchases);
            });
        }
        return {};
    }
};

// The cell holds this object's address and is shared with the listeners only weakly, so it ends
// with the bridge. The address is right only as long as the bridge stays where it was built.
GooglePlayBillingBridge::GooglePlayBillingBridge(const GoogleSdkLocalConfig* config)
    : alive(std::make_shared<GooglePlayBillingBridge*>(this)) {
    (void)config;
}

GooglePlayBillingBridge::~GooglePlayBillingBridge() {
    // The library would keep calling a client nobody owns any more.
    if (billingClient)
        (void)billingClient.call("endConnection");
}

// Takes the interface name without its package, which api() adds. A proxy that cannot be created
// is logged and gives a null object.
template <class L>
JavaObject GooglePlayBillingBridge::MakeListener(const char* interfaceName, std::shared_ptr<L> handler) {
    auto proxy = JavaProxy::create(std::move(handler), api(interfaceName));
    if (!proxy) {
        engine::log::warning(
            "GooglePlayBillingBridge: listener proxy could not be created. interface={} error={}",
            interfaceName, proxy.error());
        return {};
    }
    return proxy.value();
}

std::string GooglePlayBillingBridge::SafeCallString(const JavaObject& target, const char* method) {
    if (!target)
        return {};
    return target.call<std::string>(method).valueOr(std::string());
}

// Drops empty and repeated ids and keeps the order of first appearance: "a", "b", "a", "" gives
// "a", "b".
std::vector<std::string> GooglePlayBillingBridge::CollectProductIds(
    const std::vector<RechargeProductDefinition>& products) {
    std::vector<std::string> ids;
    for (const auto& p : products) {
        const std::string& id = p.ProductIdOrEmpty();
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

// Gives nothing if the purchase is null or its state cannot be read; the other fields fall back to
// empty strings. Of several products in one purchase, the first one names the record.
std::optional<PlatformPurchaseRecord> GooglePlayBillingBridge::ReadPurchase(const JavaObject& purchase) {
    if (!purchase)
        return std::nullopt;
    PlatformPurchaseRecord record;
    const JavaObject products = callObject(purchase, "getProducts");
    if (listSize(products) > 0) {
        const JavaObject first = listGet(products, 0);
        record.ProductId = first ? first.stringValue().valueOr(std::string()) : std::string();
    }
    record.PurchaseToken = SafeCallString(purchase, "getPurchaseToken");
    record.OrderId = SafeCallString(purchase, "getOrderId");
    auto state = purchase.call<int>("getPurchaseState");
    // Without a state nobody could tell a paid purchase from a pending one, so the record is
    // dropped instead of being passed on with a guess.
    if (!state)
        return std::nullopt;
    // Numbers other than 1 and 2, such as 0, become "UNSPECIFIED".
    record.PurchaseState = state.value() == 1 ? "PURCHASED" : state.value() == 2 ? "PENDING" : "UNSPECIFIED";
    record.ObfuscatedAccountId =
        SafeCallString(callObject(purchase, "getAccountIdentifiers"), "getObfuscatedAccountId");
    return record;
}

// Entries that ReadPurchase cannot read are left out, so the result may be shorter than the Java
// list.
std::vector<PlatformPurchaseRecord> GooglePlayBillingBridge::ReadPurchases(const JavaObject& list) {
    std::vector<PlatformPurchaseRecord> out;
    const int n = listSize(list);
    for (int i = 0; i < n; ++i)
        if (auto r = ReadPurchase(listGet(list, i)))
            out.push_back(std::move(*r));
    return out;
}

// Read anew before each connect and each launch, because Android may have replaced the activity
// since the last time. Gives a null object on failure.
JavaObject GooglePlayBillingBridge::FetchCurrentActivity() const {
    return engine::java::getStatic<JavaObject>(engine::java::Jvm::PlayerClass, "currentActivity")
        .valueOr(JavaObject());
}

std::string GooglePlayBillingBridge::ActivityPackage(const JavaObject& activity) const {
    return SafeCallString(activity, "getPackageName");
}

// Empty when no purchase is pending. The detail map never gets an empty key, so looking up such an
// id there finds nothing.
std::string GooglePlayBillingBridge::PendingProductId() const {
    return pendingPurchaseDefinition ? pendingPurchaseDefinition->ProductIdOrEmpty() : std::string();
}

std::string GooglePlayBillingBridge::LoadedIdsText() const {
    std::vector<std::string> ids;
    for (const auto& [id, details] : productDetailsById)
        ids.push_back(id);
    return joined(ids);
}

// Forgets the prices and details of an earlier run but keeps a client that was already built,
// which EnsureClientAndConnect then reuses. Until the new answer arrives isReady keeps its old
// value; a purchase made in between finds the detail map empty and goes through its own query.
void GooglePlayBillingBridge::Initialize(engine::Component* runner,
                                         const std::vector<RechargeProductDefinition>& products,
                                         InitializeCallback callback) {
    (void)runner;
    // Has to exist before a listener can answer: queued actions run only when they are drained,
    // which the dispatcher's update does each frame.
    BillingCallbackDispatcher::EnsureInstance();
    initializeCallback = std::move(callback);
    localizedPrices.clear();
    productDetailsById.clear();
    lastProductIds = CollectProductIds(products);
    engine::log::info("GooglePlayBillingBridge: initialize requested. productCount={} productIds=[{}]",
                      lastProductIds.size(), joined(lastProductIds));
    if (lastProductIds.empty()) {
        // With nothing to ask for, no connection is made. isReady can thus be true without a
        // client, which is why Purchase and RestorePurchases test both; the first purchase then
        // connects on demand.
        isReady = true;
        InitializeCallback done = std::move(initializeCallback);
        initializeCallback = nullptr;
        if (done)
            done(true, "");
        return;
    }
    EnsureClientAndConnect();
}

// Expects currentActivity to be set. billingClient is assigned only at the very end, so a failure
// on the way leaves it null and the next attempt builds from the start.
bool GooglePlayBillingBridge::BuildClient(std::string& error) {
    purchasesUpdatedListener =
        MakeListener("PurchasesUpdatedListener", std::make_shared<BillingPurchasesUpdatedListener>(alive));
    auto builder = engine::java::callStatic<JavaObject>(api("BillingClient"), "newBuilder", currentActivity);
    if (!builder) {
        error = builder.error();
        return false;
    }
    JavaObject b = builder.value();
    if (auto r = b.call<JavaObject>("setListener", purchasesUpdatedListener); !r) {
        error = r.error();
        return false;
    }
    (void)b.call<JavaObject>("enableAutoServiceReconnection");  // not in every library version
    // The library refuses to build a client that has not enabled pending purchases, so a failure
    // to create or set these parameters ends the build.
    auto pendingBuilder = engine::java::callStatic<JavaObject>(api("PendingPurchasesParams"), "newBuilder");
    if (!pendingBuilder) {
        error = pendingBuilder.error();
        return false;
    }
    (void)pendingBuilder.value().call<JavaObject>("enableOneTimeProducts");
    auto pendingParams = pendingBuilder.value().call<JavaObject>("build");
    if (!pendingParams) {
        error = pendingParams.error();
        return false;
    }
    if (auto r = b.call<JavaObject>("enablePendingPurchases", pendingParams.value()); !r) {
        error = r.error();
        return false;
    }
    auto built = b.call<JavaObject>("build");
    // The call can succeed and still return null; there is no Java error to pass on then, hence
    // the fixed text.
    if (!built || !built.value()) {
        error = built ? "Google Play Billing client could not be built." : built.error();
        return false;
    }
    billingClient = built.value();
    return true;
}

// Serves both Initialize and a purchase that needs a connection, so a failure may have two callers
// waiting: the purchase is answered first, then the initialize callback. Success is not reported
// here, as OnBillingSetupFinished carries on from the listener's answer.
void GooglePlayBillingBridge::EnsureClientAndConnect() {
    currentActivity = FetchCurrentActivity();
    if (!currentActivity) {
        if (purchaseCallback)
            FailPendingPurchase(false, ActivityUnavailableText);
        CompleteInitialize(false, ActivityUnavailableText);
        return;
    }
    engine::log::info(
        "GooglePlayBillingBridge: connecting billing client. activityPackage={} productIds=[{}]",
        ActivityPackage(currentActivity), joined(lastProductIds));
    std::string error;
    if (!billingClient && !BuildClient(error)) {
        engine::log::warning("GooglePlayBillingBridge: billing client could not be built. error={}", error);
        if (purchaseCallback)
            FailPendingPurchase(false, error);
        CompleteInitialize(false, error);
        return;
    }
    const JavaObject listener = MakeListener(
        "BillingClientStateListener", std::make_shared<BillingClientStateListener>(alive, lastProductIds));
    if (auto r = billingClient.call("startConnection", listener); !r) {
        if (purchaseCallback)
            FailPendingPurchase(false, r.error());
        CompleteInitialize(false, r.error());
    }
}

void GooglePlayBillingBridge::OnBillingSetupFinished(int code, const std::string& message,
                                                     const std::vector<std::string>& productIds) {
    engine::log::info(
        "GooglePlayBillingBridge: billing setup finished. responseCode={} debugMessage={} productIds=[{}]",
        code, message, joined(productIds));
    // A failed setup also ends with isReady false through CompleteInitialize, so the next purchase
    // connects again instead of only querying.
    if (code != BillingResponseOk) {
        const std::string error = message.empty() ? "Google Play Billing setup failed." : message;
        if (purchaseCallback)
            FailPendingPurchase(false, error);
        CompleteInitialize(false, error);
        return;
    }
    QueryProductDetails(productIds);
}

// Only the ready flag drops. The client, the maps and waiting callbacks stay, so GetLocalizedPrice
// still answers from what was loaded, and the next purchase reconnects with the same client.
void GooglePlayBillingBridge::OnBillingServiceDisconnected() {
    engine::log::warning("GooglePlayBillingBridge: billing service disconnected.");
    isReady = false;
}

// Needs a client whose connection is up. It only sends the request: errors on the way there are
// answered here, while the products themselves arrive in OnProductDetailsResponse.
void GooglePlayBillingBridge::QueryProductDetails(const std::vector<std::string>& productIds) {
    if (productIds.empty()) {
        CompleteInitialize(true, "");
        return;
    }
    engine::log::info("GooglePlayBillingBridge: querying product details. productCount={} productIds=[{}]",
                      productIds.size(), joined(productIds));
    std::string error;
    // Answers a waiting purchase before the initialize callback, as EnsureClientAndConnect does.
    // CompleteInitialize runs even if no initialize waits, since it also resets isReady.
    auto fail = [&](const std::string& e) {
        engine::log::warning("GooglePlayBillingBridge: product query could not be sent. error={}", e);
        if (purchaseCallback)
            FailPendingPurchase(false, e);
        CompleteInitialize(false, e);
    };
    auto list = engine::java::newObject("java.util.ArrayList");
    if (!list)
        return fail(list.error());
    for (const auto& id : productIds) {
        // The dollar sign is Java's run-time spelling of a nested class, here Product inside
        // QueryProductDetailsParams.
        auto p = engine::java::callStatic<JavaObject>(api("QueryProductDetailsParams$Product"), "newBuilder");
        if (!p)
            return fail(p.error());
        (void)p.value().call<JavaObject>("setProductId", id);
        (void)p.value().call<JavaObject>("setProductType", ProductTypeInApp);
        auto product = p.value().call<JavaObject>("build");
        if (!product)
            return fail(product.error());
        (void)list.value().call<bool>("add", product.value());
    }
    auto params = engine::java::callStatic<JavaObject>(api("QueryProductDetailsParams"), "newBuilder");
    if (!params)
        return fail(params.error());
    (void)params.value().call<JavaObject>("setProductList", list.value());
    auto built = params.value().call<JavaObject>("build");
    if (!built)
        return fail(built.error());
    const JavaObject listener = MakeListener("ProductDetailsResponseListener",
                                             std::make_shared<BillingProductDetailsResponseListener>(alive));
    if (auto r = billingClient.call("queryProductDetailsAsync", built.value(), listener); !r)
        return fail(r.error());
}

// Loads the maps from the answer and then goes on according to the pending state. Without a
// waiting purchase the initialize completes; with one, the purchase is launched if its product is
// now loaded and failed otherwise.
void GooglePlayBillingBridge::OnProductDetailsResponse(int code, const std::string& message,
                                                       const JavaObject& answer) {
    // Some library versions wrap the list in an object with getProductDetailsList, others pass the
    // list itself. On a plain list the call fails and gives null, and the answer is then used as
    // the list.
    JavaObject details = callObject(answer, "getProductDetailsList");
    if (!details)
        details = answer;
    const int returned = listSize(details);
    // Serves the log line only, and is 0 when the answer has no such method.
    const int unfetched = listSize(callObject(answer, "getUnfetchedProductList"));
    engine::log::info(
        "GooglePlayBillingBridge: product details response received. responseCode={} debugMessage={} "
        "requestedCount={} returnedCount={} unfetchedCount={}",
        code, message, lastProductIds.size(), returned, unfetched);
    if (code != BillingResponseOk) {
        const std::string error = message.empty() ? "Google Play Billing product query failed." : message;
        if (purchaseCallback)
            FailPendingPurchase(false, error);
        CompleteInitialize(false, error);
        return;
    }
    // A failed query has returned before this point, so it leaves what was loaded earlier in
    // place.
    localizedPrices.clear();
    productDetailsById.clear();
    for (int i = 0; i < returned; ++i) {
        const JavaObject product = listGet(details, i);
        const std::string id = SafeCallString(product, "getProductId");
        if (id.empty())
            continue;
        // A product without a one-time offer still counts as loaded; it merely gets an empty
        // price.
        const JavaObject offer = callObject(product, "getOneTimePurchaseOfferDetails");
        const std::string price = SafeCallString(offer, "getFormattedPrice");
        productDetailsById[id] = product;
        localizedPrices[id] = price;
        engine::log::info(
            "GooglePlayBillingBridge: product detail loaded. productId={} formattedPrice={} hasOfferToken={}",
            id, price, flag(!SafeCallString(offer, "getOfferToken").empty()));
    }
    // A partial answer is not a failure: if "a" and "b" were asked for and only "a" came back, "b"
    // is logged as missing and "a" can be bought.
    std::vector<std::string> missing;
    for (const auto& id : lastProductIds)
        if (!productDetailsById.count(id))
            missing.push_back(id);
    if (!missing.empty())
        engine::log::warning("GooglePlayBillingBridge: product details missing for {}", joined(missing));

    if (productDetailsById.empty()) {
        // An OK code with no usable product is treated as an error for the waiting purchase as
        // well as for the initialize.
        const std::string error =
            "Google Play returned no product details. Check SKU, track, tester account, and install source.";
        if (purchaseCallback)
            FailPendingPurchase(false, error + " productId=" + PendingProductId());
        CompleteInitialize(false, error);
        return;
    }
    if (!purchaseCallback) {
        CompleteInitialize(true, "");
        return;
    }
    const std::string productId = PendingProductId();
    if (productDetailsById.count(productId)) {
        // Set here because this path does not go through CompleteInitialize. After an on-demand
        // connect the flag is still false, and the next purchase would otherwise connect all over
        // again.
        isReady = true;
        engine::log::info(
            "GooglePlayBillingBridge: on-demand product query succeeded, continuing purchase launch. "
            "productId={} "
            "loadedDetailCount={}",
            productId, productDetailsById.size());
        TryLaunchPendingPurchase();
        return;
    }
    FailPendingPurchase(false, "Google Play returned no product details for " + productId);
}

// Sets isReady to the outcome whether or not an initialize callback waits, so the failure paths of
// an on-demand purchase use it too.
void GooglePlayBillingBridge::CompleteInitialize(bool success, const std::string& message) {
    isReady = success;
    engine::log::info(
        "GooglePlayBillingBridge: initialize completed. success={} isReady={} loadedDetailCount={} "
        "message={}",
        flag(success), flag(isReady), productDetailsById.size(), orMarker(message));
    InitializeCallback done = std::move(initializeCallback);
    // A moved-from std::function has an unspecified value, so the member is set to null
    // explicitly. This comes before the call, as the callback may run Initialize again and store a
    // new one.
    initializeCallback = nullptr;
    if (done)
        done(success, message);
}

// An empty text covers three cases: no id given, a product that is not loaded, and a loaded
// product whose offer has no price.
std::string GooglePlayBillingBridge::GetLocalizedPrice(const std::string& productId) const {
    if (productId.empty())
        return {};
    auto it = localizedPrices.find(productId);
    return it == localizedPrices.end() ? std::string() : it->second;
}

// The definition and the activity are checked before the pending state is touched, so a call that
// fails there leaves an earlier waiting purchase alone. Once the new callback is stored, its
// answer comes from FailPendingPurchase or OnPurchasesUpdated, possibly before this method
// returns.
void GooglePlayBillingBridge::Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                                       const std::string& obfuscatedAccountId, PurchaseCallback callback) {
    (void)runner;
    engine::log::info(
        "GooglePlayBillingBridge: purchase requested. productId={} isReady={} billingClientNull={} "
        "loadedDetailCount={}",
        definition ? definition->ProductIdOrEmpty() : std::string(), flag(isReady), flag(!billingClient),
        productDetailsById.size());
    // Answers the caller's own callback directly, as it has not been stored as the pending one
    // yet.
    auto failNow = [&](const std::string& error) {
        if (!callback)
            return;
        PlatformPurchaseResult result;
        result.ErrorMessage = error;
        callback(result);
    };
    if (!definition || definition->ProductIdOrEmpty().empty())
        return failNow(NotConfiguredText);
    currentActivity = FetchCurrentActivity();
    if (!currentActivity)
        return failNow(ActivityUnavailableText);

    // The earlier caller is answered now rather than never; it may start again from its callback,
    // and is then answered the same way.
    while (purchaseCallback)
        FailPendingPurchase(false, SupersededText);
    purchaseCallback = std::move(callback);
    // Copied, because the answer may come long after this call, when the caller's pointer need not
    // be valid any more.
    pendingPurchaseDefinition = *definition;
    pendingPurchaseObfuscatedAccountId = obfuscatedAccountId;
    // Until the launch succeeds, a purchase update is taken as left over from an earlier flow and
    // goes to HandUnclaimed instead of answering this purchase.
    pendingPurchaseLaunched = false;

    const std::string& productId = definition->ProductIdOrEmpty();
    // Picks one of three routes: details loaded, launch now; connected but details missing, query
    // this product and launch from the answer; not connected, connect first, then query and
    // launch.
    const bool ready = billingClient && isReady;
    if (ready && productDetailsById.count(productId)) {
        TryLaunchPendingPurchase();
    } else if (ready) {
        engine::log::warning(
            "GooglePlayBillingBridge: product details are missing before launch, querying current SKU on "
            "demand. "
            "requestedProductId={} loadedProductIds=[{}]",
            productId, LoadedIdsText());
        EnsureProductDetailsForPurchase(productId);
    } else {
        engine::log::warning(
            "GooglePlayBillingBridge: purchase requires an on-demand billing reconnect/query. productId={} "
            "isReady={} billingClientNull={}",
            productId, flag(isReady), flag(!billingClient));
        EnsureProductDetailsForPurchase(productId);
    }
}

// Gets the details of one product for the waiting purchase, by a query alone or by a connect
// followed by a query. The launch itself happens later, in OnProductDetailsResponse.
void GooglePlayBillingBridge::EnsureProductDetailsForPurchase(const std::string& productId) {
    if (productId.empty()) {
        FailPendingPurchase(false, NotConfiguredText);
        return;
    }
    // A purchase may come without an Initialize before it, so the dispatcher is ensured here as
    // well.
    BillingCallbackDispatcher::EnsureInstance();
    currentActivity = FetchCurrentActivity();
    if (!currentActivity) {
        FailPendingPurchase(false, ActivityUnavailableText);
        return;
    }
    // The connection listener takes its ids from this member, and the product answer checks
    // against it for missing ones, so both now concern this product alone.
    lastProductIds = {productId};
    if (billingClient && isReady) {
        engine::log::info(
            "GooglePlayBillingBridge: billing client already connected, querying current product on demand. "
            "productId={}",
            productId);
        QueryProductDetails(lastProductIds);
        return;
    }
    engine::log::info(
        "GooglePlayBillingBridge: connecting billing client for on-demand product query. productId={} "
        "activityPackage={}",
        productId, ActivityPackage(currentActivity));
    EnsureClientAndConnect();
}

// Launches the waiting purchase with its loaded details. A failure ends in FailPendingPurchase;
// after a successful launch the callback stays stored until OnPurchasesUpdated answers it.
void GooglePlayBillingBridge::TryLaunchPendingPurchase() {
    // The stored callback doubles as the mark of a waiting purchase, so a purchase requested with
    // a null callback is not launched.
    if (!purchaseCallback)
        return;
    if (!billingClient) {
        FailPendingPurchase(false, "Google Play Billing client is unavailable.");
        return;
    }
    const std::string productId = PendingProductId();
    auto it = productDetailsById.find(productId);
    if (it == productDetailsById.end()) {
        engine::log::warning(
            "GooglePlayBillingBridge: launch aborted because product details are still missing after query. "
            "requestedProductId={} loadedProductIds=[{}]",
            productId, LoadedIdsText());
        FailPendingPurchase(false, "Google Play Billing product details are not loaded for " + productId);
        return;
    }
    const JavaObject details = it->second;
    const JavaObject offer = callObject(details, "getOneTimePurchaseOfferDetails");
    const std::string price = SafeCallString(offer, "getFormattedPrice");
    const std::string offerToken = SafeCallString(offer, "getOfferToken");
    currentActivity = FetchCurrentActivity();
    engine::log::info(
        "GooglePlayBillingBridge: launching billing flow. productId={} formattedPrice={} hasOfferToken={} "
        "obfuscatedAccountIdLength={} activityPackage={}",
        productId, price, flag(!offerToken.empty()), pendingPurchaseObfuscatedAccountId.size(),
        ActivityPackage(currentActivity));

    // Called on the spot, so that the first failing step can return its Java error and all of them
    // are handled in one place below. Setters whose result is cast to void do not stop the launch.
    auto launched = [&]() -> engine::java::JavaResult<JavaObject> {
        auto pdp =
            engine::java::callStatic<JavaObject>(api("BillingFlowParams$ProductDetailsParams"), "newBuilder");
        if (!pdp)
            return pdp;
        if (auto r = pdp.value().call<JavaObject>("setProductDetails", details); !r)
            return r;
        if (!offerToken.empty())
            (void)pdp.value().call<JavaObject>("setOfferToken", offerToken);
        auto productParams = pdp.value().call<JavaObject>("build");
        if (!productParams)
            return productParams;
        auto list = engine::java::newObject("java.util.ArrayList");
        if (!list)
            return list;
        (void)list.value().call<bool>("add", productParams.value());
        auto flow = engine::java::callStatic<JavaObject>(api("BillingFlowParams"), "newBuilder");
        if (!flow)
            return flow;
        (void)flow.value().call<JavaObject>("setProductDetailsParamsList", list.value());
        // The store returns this tag with the purchase, which lets OnPurchasesUpdated recognise
        // the waiting purchase's own record. Without a tag only the product id is compared.
        if (!pendingPurchaseObfuscatedAccountId.empty())
            (void)flow.value().call<JavaObject>("setObfuscatedAccountId", pendingPurchaseObfuscatedAccountId);
        auto params = flow.value().call<JavaObject>("build");
        if (!params)
            return params;
        return billingClient.call<JavaObject>("launchBillingFlow", currentActivity, params.value());
    }();
    if (!launched) {
        engine::log::warning(
            "GooglePlayBillingBridge: launchBillingFlow threw exception. productId={} exception={}",
            productId, launched.error());
        FailPendingPurchase(false, launched.error());
        return;
    }
    // The call may succeed and still report a refusal, so the response code is checked separately
    // from the Java error above.
    const int code = responseCodeOf(launched.value());
    const std::string message = debugMessageOf(launched.value());
    engine::log::info(
        "GooglePlayBillingBridge: launchBillingFlow completed. productId={} responseCode={} debugMessage={}",
        productId, code, message);
    if (code == BillingResponseOk) {
        // OK means only that the purchase flow has started; its outcome arrives in
        // OnPurchasesUpdated, which needs this flag to accept it. The listener's answer goes
        // through the dispatcher's queue, so on the main thread it cannot run before this
        // assignment.
        pendingPurchaseLaunched = true;
        return;
    }
    FailPendingPurchase(code == BillingResponseUserCanceled,
                        message.empty() ? "Failed to launch Google Play purchase flow." : message);
}

// Empties the whole pending state first and calls back last, because the callback may start
// another purchase. Nothing here may touch the pending members after the call, as they may then
// belong to the new purchase.
void GooglePlayBillingBridge::FailPendingPurchase(bool userCancelled, const std::string& error) {
    PurchaseCallback callback = std::move(purchaseCallback);
    purchaseCallback = nullptr;
    // Read before the reset below, for the log line.
    const std::string productId =
        pendingPurchaseDefinition ? pendingPurchaseDefinition->ProductIdOrEmpty() : std::string("<null>");
    pendingPurchaseDefinition.reset();
    pendingPurchaseObfuscatedAccountId.clear();
    pendingPurchaseLaunched = false;
    engine::log::warning(
        "GooglePlayBillingBridge: pending purchase failed. productId={} userCancelled={} error={}", productId,
        flag(userCancelled), orMarker(error));
    if (!callback)
        return;
    PlatformPurchaseResult result;
    result.UserCancelled = userCancelled;
    result.ErrorMessage = error;
    callback(result);
}

// Passes on records that answer no waiting purchase, such as one finished after its request was
// replaced. An empty list is ignored, so callers need not check; the warning is logged even when
// no handler is set.
void GooglePlayBillingBridge::HandUnclaimed(const std::vector<PlatformPurchaseRecord>& purchases) {
    if (purchases.empty())
        return;
    engine::log::warning(
        "GooglePlayBillingBridge: purchases arrived that no purchase waits for. purchaseCount={}",
        purchases.size());
    if (unclaimedHandler)
        unclaimedHandler(purchases);
}

// Decides whether an update belongs to the waiting purchase. It must have been launched, and the
// first record must not carry another tag or product. If the waiting purchase has tag "A1" and the
// record has "B2", the records go to HandUnclaimed and the purchase keeps waiting.
void GooglePlayBillingBridge::OnPurchasesUpdated(int code, const std::string& message,
                                                 const JavaObject& purchases) {
    engine::log::info(
        "GooglePlayBillingBridge: purchases updated. responseCode={} debugMessage={} purchaseCount={}", code,
        message, listSize(purchases));
    std::vector<PlatformPurchaseRecord> records;
    // Records are read for an OK code only; any other answer that nobody waits for hands on an
    // empty list, which HandUnclaimed ignores.
    if (code == BillingResponseOk)
        records = ReadPurchases(purchases);
    if (!purchaseCallback || !pendingPurchaseLaunched) {
        // Nobody waits for this answer (or it belongs to a flow that a newer purchase replaced).
        HandUnclaimed(records);
        return;
    }
    if (code == BillingResponseOk && !records.empty()) {
        // A purchase made under another order number is not the waiting one's, whatever came first.
        const PlatformPurchaseRecord& first = records.front();
        // Tags are compared only if both sides have one, so a record without a tag is judged by
        // its product alone.
        const bool otherTag = !first.ObfuscatedAccountId.empty() &&
                              !pendingPurchaseObfuscatedAccountId.empty() &&
                              first.ObfuscatedAccountId != pendingPurchaseObfuscatedAccountId;
        const bool otherProduct = !first.ProductId.empty() && first.ProductId != PendingProductId();
        if (otherTag || otherProduct) {
            // Returns with the pending state untouched, so the purchase can still receive its own
            // answer.
            HandUnclaimed(records);
            return;
        }
    }
    PurchaseCallback callback = std::move(purchaseCallback);
    purchaseCallback = nullptr;
    pendingPurchaseDefinition.reset();
    // Kept in a local before the member is cleared, since a record without a tag needs it below.
    const std::string accountTag = std::move(pendingPurchaseObfuscatedAccountId);
    pendingPurchaseObfuscatedAccountId.clear();
    pendingPurchaseLaunched = false;

    PlatformPurchaseResult result;
    if (code == BillingResponseUserCanceled) {
        result.UserCancelled = true;
        result.ErrorMessage = "Google Play purchase was cancelled by the user.";
    } else if (code != BillingResponseOk) {
        result.ErrorMessage = message.empty() ? "Google Play purchase failed." : message;
    } else if (records.empty()) {
        result.ErrorMessage = "Google Play returned no purchase records.";
    } else {
        // Success says that a record came, not that it is paid: a purchase in state "PENDING"
        // takes this branch too, so the receiver has to look at PurchaseState.
        result.Success = true;
        result.Purchase = records.front();
        // The store gave no tag back, so the one this purchase was started with is filled in and
        // the receiver can still match the record.
        if (result.Purchase.ObfuscatedAccountId.empty())
            result.Purchase.ObfuscatedAccountId = accountTag;
        engine::log::info(
            "GooglePlayBillingBridge: purchase parsed successfully. productId={} orderId={} purchaseState={}",
            result.Purchase.ProductId, result.Purchase.OrderId, result.Purchase.PurchaseState);
        // Only the first record answers the purchase. With three records the other two go to the
        // handler, and with one the list is empty and ignored.
        HandUnclaimed(std::vector<PlatformPurchaseRecord>(records.begin() + 1, records.end()));
    }
    // Comes last, when the pending members are already empty, so the callback may call Purchase
    // again.
    callback(result);
}

// Asks the store for the purchases it knows of. Unlike Purchase it does not connect on demand:
// without a ready client the callback gets an empty list at once.
void GooglePlayBillingBridge::RestorePurchases(engine::Component* runner, RestoreCallback callback) {
    (void)runner;
    if (!isReady || !billingClient) {
        if (callback)
            callback({});
        return;
    }
    // A restore still waiting is answered now with nothing rather than never.
    if (restoreCallback) {
        RestoreCallback earlier = std::move(restoreCallback);
        restoreCallback = nullptr;
        earlier({});
    }
    restoreCallback = std::move(callback);
    // The callback takes only records, so a query that cannot be sent looks to the caller like
    // nothing to restore, and the error is found in the log alone.
    auto fail = [&](const std::string& error) {
        engine::log::warning("GooglePlayBillingBridge: purchase query could not be sent. error={}", error);
        RestoreCallback done = std::move(restoreCallback);
        restoreCallback = nullptr;
        if (done)
            done({});
    };
    auto builder = engine::java::callStatic<JavaObject>(api("QueryPurchasesParams"), "newBuilder");
    if (!builder)
        return fail(builder.error());
    (void)builder.value().call<JavaObject>("setProductType", ProductTypeInApp);
    auto params = builder.value().call<JavaObject>("build");
    if (!params)
        return fail(params.error());
    const JavaObject listener =
        MakeListener("PurchasesResponseListener", std::make_shared<BillingPurchasesResponseListener>(alive));
    if (auto r = billingClient.call("queryPurchasesAsync", params.value(), listener); !r)
        return fail(r.error());
}

// Answers the restore that is waiting and drops an answer when none is. A failed query gives an
// empty list; otherwise the readable records are passed on with their state, so the receiver has
// to tell "PENDING" from "PURCHASED".
void GooglePlayBillingBridge::OnQueryPurchasesResponse(int code, const JavaObject& purchases) {
    RestoreCallback callback = std::move(restoreCallback);
    restoreCallback = nullptr;
    if (!callback)
        return;
    if (code != BillingResponseOk) {
        callback({});
        return;
    }
    callback(ReadPurchases(purchases));
}

}  // namespace online
