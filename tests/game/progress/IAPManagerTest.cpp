// The store's purchase manager against the scripted purchase service: initialisation in its order
// and its failures, price labels, direct purchase and restore.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/iap/ScriptedInAppPurchases.h"
#include "engine/system/Platform.h"
#include "game/progress/IAPManager.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using engine::log::Level;

// The scripted service is in the world before a manager exists, and events records successes and
// failures in the order they arrive.
class IAPManagerTest : public ::testing::Test {
  protected:
    IAPManagerTest() {
        auto s = std::make_unique<engine::ScriptedInAppPurchases>();
        // The raw pointer is taken before the move. From then on the world's services own the
        // store, and the tests use this pointer to script it and read its calls, so it is good for
        // as long as sw is.
        store = s.get();
        sw->services().set<engine::InAppPurchases>(std::move(s));
    }
    // The platform is global, not part of the world. Resetting it here, and not at the end of the
    // restore test, gives the next test Android even when an assertion has ended that test early.
    ~IAPManagerTest() override { engine::Platform::setRunning(engine::RuntimePlatform::Android); }
    // A manager with two products: a fixed-price pack and a non-consumable outside the table.
    IAPManager* Make() {
        engine::Object* o = sw->createObject("IAPManager");
        // The object stays off while the list and the handlers are filled in and is switched on
        // last, so initialisation starts with all of them in place.
        o->setActive(false);
        manager = o->addComponent<IAPManager>();
        // The last test leaves this name alone and gets the nine shipped packs; cleared, the list
        // remains the two products set below.
        manager->productListResource.clear();
        IAPProduct pack;
        pack.productID = "com.tessivane.gp4999";
        IAPProduct pass;
        pass.productID = "pass";
        pass.productType = engine::IapProductType::NonConsumable;
        manager->listIAPProduct = {pack, pass};
        manager->OnInitializeSuccess.add([this] { events.push_back("success"); });
        manager->OnInitializeFailed.add([this](const std::string& m) { events.push_back("failed:" + m); });
        o->setActive(true);
        return manager;
    }
    engine::testing::SteppedWorld sw;
    engine::ScriptedInAppPurchases* store = nullptr;
    IAPManager* manager = nullptr;
    std::vector<std::string> events;
    // Captures from the fixture's construction on, so a test that looks for the same line twice
    // has to clear it in between.
    engine::log::LogCapture log;
};

TEST_F(IAPManagerTest, InitialisesInOrderRegisteringEveryProductAsConsumable) {
    store->offered = {{"com.tessivane.gp4999", "49,99 EUR"}, {"pass", "2,00 EUR"}};
    Make();
    // Initialisation is spread over frames: straight after Make() the manager still refuses
    // purchases, and five frames are enough for all three calls to be answered.
    sw.frames(5);
    EXPECT_EQ(store->calls, (std::vector<std::string>{"connect", "fetchProducts", "fetchPurchases"}));
    ASSERT_EQ(store->requestedDefinitions.size(), 2u);
    // The pass is listed as NonConsumable, yet it is requested as Consumable like the pack.
    for (const auto& d : store->requestedDefinitions)
        EXPECT_EQ(d.type, engine::IapProductType::Consumable);
    EXPECT_TRUE(manager->IsInitialized());
    EXPECT_EQ(events, (std::vector<std::string>{"success"}));
    // The fixed table wins over the store's price; other ids take the store's.
    EXPECT_EQ(manager->GetLocalizedPriceString("com.tessivane.gp4999"), "$49.99");
    EXPECT_EQ(manager->GetLocalizedPriceString("pass"), "2,00 EUR");
    EXPECT_EQ(manager->GetLocalizedPriceString("unknown"), "N/A");
    // The lookup of the unknown id also gave "N/A", but without a warning: that line belongs to
    // lookups made before initialisation is done.
    EXPECT_FALSE(log.contains(Level::Warning, "IAPProductController not initialized yet"));
}

TEST_F(IAPManagerTest, InitialisationFailures) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop set whichever error string the case is about.
        std::string engine::ScriptedInAppPurchases::*field;
        const char* line;
        // Whether OnInitializeFailed is raised. A failed purchases fetch is only logged, so a
        // listener hears neither success nor failure although the manager stays uninitialised.
        bool raised;
    };
    const Case cases[] = {
        {"connect", &engine::ScriptedInAppPurchases::connectError,
         "IAPProductController Initialization Error: down", true},
        {"products", &engine::ScriptedInAppPurchases::productsFetchError, "Products fetch failed: down",
         true},
        {"purchases", &engine::ScriptedInAppPurchases::purchasesFetchError, "Purchases fetch failed: down",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->*c.field = "down";
        // The events and the log belong to the fixture and outlive each round's manager, so
        // without clearing, a line from the case before could satisfy this one.
        events.clear();
        log.clear();
        Make();
        sw.frames(5);
        EXPECT_FALSE(manager->IsInitialized());
        EXPECT_TRUE(log.contains(Level::Error, c.line));
        EXPECT_EQ(events, c.raised ? std::vector<std::string>{"failed:down"} : std::vector<std::string>{});
        // Before initialisation an id outside the table is "N/A" with a warning.
        EXPECT_EQ(manager->GetLocalizedPriceString("pass"), "N/A");
        EXPECT_TRUE(log.contains(Level::Warning, "IAPProductController not initialized yet"));
        EXPECT_EQ(manager->GetLocalizedPriceString("com.tessivane.gp4999"), "$49.99");
        // The manager goes away, with a frame to settle, before the next round makes its own on
        // the same world and store.
        manager->object().destroy();
        sw.frame();
        store->*c.field = "";
    }
}

TEST_F(IAPManagerTest, DisconnectionIsReportedAsAFailure) {
    Make();
    sw.frames(5);
    store->disconnect("lost");
    sw.frame();
    EXPECT_TRUE(log.contains(Level::Error, "Store disconnected: lost"));
    EXPECT_EQ(events, (std::vector<std::string>{"success", "failed:lost"}));
    // Losing the store does not undo initialisation. A listener must therefore expect a failure
    // after a success, and IsInitialized() does not tell whether the store is still connected.
    EXPECT_TRUE(manager->IsInitialized());
}

TEST_F(IAPManagerTest, DirectPurchaseConfirmsAndCallsBackOnceForItsProduct) {
    store->offered = {{"com.tessivane.gp4999", ""}, {"pass", ""}};
    Make();
    // No frame has run since Make(), so the call ends in an error line.
    manager->PurchaseProduct("pass");
    EXPECT_TRUE(log.contains(Level::Error, "IAPProductController not initialized. Cannot purchase product."));
    sw.frames(5);
    std::vector<std::string> succeeded;
    std::vector<std::string> callbacks;
    // The handlers added here hold references to locals of this test, so every purchase has to be
    // finished before the body ends.
    manager->OnPurchaseSuccess.add(
        [&](const engine::IapProduct& p) { succeeded.push_back(p.definition.id); });
    // The callback goes with "pass" only. The pack bought next is confirmed in the same frames and
    // reaches the lasting OnPurchaseSuccess handler, but must not reach this callback.
    manager->PurchaseProduct("pass",
                             [&](const engine::IapProduct& p) { callbacks.push_back(p.definition.id); });
    manager->PurchaseProduct("com.tessivane.gp4999");
    manager->PurchaseProduct("nothing");
    EXPECT_TRUE(log.contains(Level::Error, "Product nothing not found or not available for purchase"));
    sw.frames(3);
    EXPECT_TRUE(log.contains("Purchase pending: pass"));
    EXPECT_TRUE(log.contains("Purchase confirmed: pass"));
    EXPECT_EQ(succeeded, (std::vector<std::string>{"pass", "com.tessivane.gp4999"}));
    // The one-time handler left after its own product; a second purchase of it does not call it.
    manager->PurchaseProduct("pass");
    sw.frames(3);
    // "pass" has now been bought twice since the callback was given, and the list still holds one
    // entry.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"pass"}));

    std::vector<std::string> failed;
    manager->OnPurchaseFailed.add([&](const engine::IapOrder& o) { failed.push_back(o.failureReason); });
    // The reason stays set in the store and fails the purchases that follow, so this part comes
    // last.
    store->purchaseFailureReason = "UserCancelled";
    manager->PurchaseProduct("pass");
    sw.frames(2);
    EXPECT_TRUE(log.contains(Level::Error, "Purchase failed: pass - Reason: UserCancelled"));
    EXPECT_EQ(failed, (std::vector<std::string>{"UserCancelled"}));
}

TEST_F(IAPManagerTest, RestoreOnlyOnApplePlatforms) {
    int completed = 0;
    Make();
    manager->RestorePurchases([&] { ++completed; });
    EXPECT_TRUE(
        log.contains(Level::Error, "IAPProductController not initialized. Cannot restore purchases."));
    sw.frames(5);
    manager->RestorePurchases([&] { ++completed; });
    EXPECT_TRUE(log.contains(Level::Warning, "Restore purchases is only supported on iOS/macOS"));
    // Two calls have been made so far, one before initialisation and one on Android, and between
    // them they completed once.
    EXPECT_EQ(completed, 1);
    engine::Platform::setRunning(engine::RuntimePlatform::MacOS);
    manager->RestorePurchases([&] { ++completed; });
    // On macOS the answer comes with a later frame, so the count has not moved when the call
    // returns.
    EXPECT_EQ(completed, 1);
    sw.frame();
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(log.contains("Restore purchases completed"));
    store->restoreError = "no account";
    manager->RestorePurchases([&] { ++completed; });
    sw.frame();
    // A failed restore does not run the callback; the caller learns of it from the log line alone.
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(log.contains("Restore purchases failed with message: no account"));
}

TEST_F(IAPManagerTest, TheShippedProductListIsTheNineCoinPacks) {
    engine::Object* o = sw->createObject("IAPManager");
    auto* shipped = o->addComponent<IAPManager>();
    ASSERT_EQ(shipped->ListIAPProduct().size(), 9u);
    const auto& table = IAPManager::DefaultPriceByProductId();
    // Row i of the shipped list, of the price table and of these amounts describe the same pack,
    // so a new pack has to go in at the same place in all three. For example, index 1 is the pack
    // of 800 coins.
    const std::int32_t coins[] = {150, 800, 1680, 2560, 3840, 6400, 12800, 25600, 51200};
    for (std::size_t i = 0; i < 9; ++i) {
        const IAPProduct& p = shipped->ListIAPProduct()[i];
        EXPECT_EQ(p.productID, table[i].first);
        EXPECT_FALSE(p.productName.empty());
        ASSERT_FALSE(p.rewards.empty());
        // Only the first reward is pinned to coins; a pack may carry more after it.
        EXPECT_EQ(p.rewards[0].rewardType, RewardType::Coins);
        EXPECT_EQ(p.rewards[0].amount, coins[i]);
        EXPECT_FALSE(p.rewards[0].productIcon.empty());
    }
}

}  // namespace
}  // namespace Quillory
