#pragma once
// The app store through the platform billing library ("com.android.billingclient.api"), reached
// through the engine's Java interop: objects are built and called by class and method name, and
// the library's listener interfaces are implemented by native proxies. Listener methods run on
// Java threads; each reads its response code and debug message there and queues the rest of its
// work on the BillingCallbackDispatcher, so every change of the bridge's state happens on the
// main thread. The bridge never acknowledges or consumes a purchase: the game server completes
// purchases with the store.
//
// One purchase waits at a time. A purchase started while another waits answers the earlier caller
// at once with a failure (SupersededText); an answer the library still gives for the earlier one
// is not handed to the newer caller. Purchases that no caller waits for (an update arriving with
// no purchase waiting, every purchase after the first of an update) go to the unclaimed-purchase
// handler when one is set, so that they can be submitted instead of waiting for the next restore.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/java/JavaObject.h"
#include "online/billing/BillingCallbackDispatcher.h"
#include "online/billing/IPlatformBilling.h"

namespace online {

class GoogleSdkLocalConfig;

class GooglePlayBillingBridge final : public IPlatformBilling {
  public:
    static constexpr int BillingResponseOk = 0;
    static constexpr int BillingResponseUserCanceled = 1;
    static constexpr const char* ProductTypeInApp = "inapp";
    static constexpr const char* ApiPackage = "com.android.billingclient.api.";
    static constexpr const char* SupersededText = "Google Play purchase was replaced by a newer purchase.";

    using UnclaimedPurchasesHandler = std::function<void(const std::vector<PlatformPurchaseRecord>&)>;

    // The configuration is not read; the bridge takes it as every platform service does.
    explicit GooglePlayBillingBridge(const GoogleSdkLocalConfig* config = nullptr);
    ~GooglePlayBillingBridge() override;
    GooglePlayBillingBridge(const GooglePlayBillingBridge&) = delete;
    GooglePlayBillingBridge& operator=(const GooglePlayBillingBridge&) = delete;

    bool IsAvailable() const override { return true; }
    bool IsReady() const override { return isReady; }
    void Initialize(engine::Component* runner, const std::vector<RechargeProductDefinition>& products,
                    InitializeCallback callback) override;
    std::string GetLocalizedPrice(const std::string& productId) const override;
    void Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                  const std::string& obfuscatedAccountId, PurchaseCallback callback) override;
    void RestorePurchases(engine::Component* runner, RestoreCallback callback) override;

    void SetUnclaimedPurchasesHandler(UnclaimedPurchasesHandler handler) {
        unclaimedHandler = std::move(handler);
    }

    // The text a Java call returns; "" when the call fails, returns null or the object is null.
    static std::string SafeCallString(const engine::java::JavaObject& target, const char* method);
    // The distinct non-empty product ids of the entries, in order.
    static std::vector<std::string> CollectProductIds(const std::vector<RechargeProductDefinition>& products);
    // A store purchase read into a record; none when the object cannot be read.
    static std::optional<PlatformPurchaseRecord> ReadPurchase(const engine::java::JavaObject& purchase);
    static std::vector<PlatformPurchaseRecord> ReadPurchases(const engine::java::JavaObject& list);

    bool purchaseWaiting() const { return static_cast<bool>(purchaseCallback); }
    std::size_t loadedDetailCount() const { return productDetailsById.size(); }
    const std::map<std::string, std::string>& prices() const { return localizedPrices; }

    // The listener methods' work on the main thread (the proxies queue these).
    void OnBillingSetupFinished(int code, const std::string& message,
                                const std::vector<std::string>& productIds);
    void OnBillingServiceDisconnected();
    void OnProductDetailsResponse(int code, const std::string& message,
                                  const engine::java::JavaObject& answer);
    void OnPurchasesUpdated(int code, const std::string& message, const engine::java::JavaObject& purchases);
    void OnQueryPurchasesResponse(int code, const engine::java::JavaObject& purchases);

  private:
    class Listener;
    class BillingClientStateListener;
    class BillingProductDetailsResponseListener;
    class BillingPurchasesUpdatedListener;
    class BillingPurchasesResponseListener;

    engine::java::JavaObject FetchCurrentActivity() const;
    std::string ActivityPackage(const engine::java::JavaObject& activity) const;
    void EnsureClientAndConnect();
    bool BuildClient(std::string& error);
    void QueryProductDetails(const std::vector<std::string>& productIds);
    void CompleteInitialize(bool success, const std::string& message);
    void EnsureProductDetailsForPurchase(const std::string& productId);
    void TryLaunchPendingPurchase();
    void FailPendingPurchase(bool userCancelled, const std::string& error);
    void HandUnclaimed(const std::vector<PlatformPurchaseRecord>& purchases);
    std::string PendingProductId() const;
    std::string LoadedIdsText() const;
    template <class L>
    engine::java::JavaObject MakeListener(const char* interfaceName, std::shared_ptr<L> handler);

    std::map<std::string, std::string> localizedPrices;
    std::map<std::string, engine::java::JavaObject> productDetailsById;
    engine::java::JavaObject billingClient;
    engine::java::JavaObject currentActivity;
    engine::java::JavaObject purchasesUpdatedListener;
    InitializeCallback initializeCallback;
    PurchaseCallback purchaseCallback;
    RestoreCallback restoreCallback;
    UnclaimedPurchasesHandler unclaimedHandler;
    std::vector<std::string> lastProductIds;
    std::optional<RechargeProductDefinition> pendingPurchaseDefinition;
    std::string pendingPurchaseObfuscatedAccountId;
    // The waiting purchase's flow was launched: only then is a purchase answer its own.
    bool pendingPurchaseLaunched = false;
    bool isReady = false;
    // Queued listener work holds this weakly, so that it never reaches a bridge that is gone.
    std::shared_ptr<GooglePlayBillingBridge*> alive;
};

}  // namespace online
