// The in-app purchase backends: answers wait for poll(), the scripted one answers as told, the
// desktop one sells everything it is asked for and keeps this run's non-consumables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/iap/DesktopInAppPurchases.h"
#include "engine/iap/ScriptedInAppPurchases.h"

namespace engine {
namespace {

// Every notification of a service as one line each.
struct Journal {
    // The listeners capture this, so a journal must not move or die while its service can still
    // notify. An order is recorded by its first product id, which relies on every order naming at
    // least one.
    explicit Journal(InAppPurchases& s) {
        s.purchasePending.add([this](const IapOrder& o) { lines.push_back("pending:" + o.productIds[0]); });
        s.purchaseConfirmed.add(
            [this](const IapOrder& o) { lines.push_back("confirmed:" + o.productIds[0]); });
        s.purchaseFailed.add([this](const IapOrder& o) {
            lines.push_back("failed:" + o.productIds[0] + ":" + o.failureReason);
        });
        s.productsFetched.add([this](const std::vector<IapProduct>& p) {
            lines.push_back("products:" + std::to_string(p.size()));
        });
        s.productsFetchFailed.add([this](const std::string& r) { lines.push_back("productsFailed:" + r); });
        s.purchasesFetched.add([this](const std::vector<IapOrder>& o) {
            lines.push_back("purchases:" + std::to_string(o.size()));
        });
        s.purchasesFetchFailed.add([this](const std::string& r) { lines.push_back("purchasesFailed:" + r); });
        s.storeDisconnected.add([this](const std::string& m) { lines.push_back("disconnected:" + m); });
    }
    std::vector<std::string> lines;
};

TEST(InAppPurchasesTest, ScriptedAnswersArriveAtPollAsTold) {
    ScriptedInAppPurchases store;
    Journal journal(store);
    std::string connected;
    store.offered = {{"a", "$1.00"}};
    store.connect([&](bool ok, const std::string& m) { connected = ok ? "ok" : m; });
    // Only a is offered. The fetch still reports both products, hence products:2 below, with b
    // marked as not available instead of being dropped.
    store.fetchProducts({{"a", IapProductType::Consumable}, {"b", IapProductType::NonConsumable}});
    // connected is captured by reference and still empty: neither connect() nor fetchProducts()
    // may answer inside the call itself.
    EXPECT_EQ(connected, "");
    EXPECT_TRUE(journal.lines.empty());
    store.poll();
    EXPECT_EQ(connected, "ok");
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"products:2"}));
    ASSERT_NE(store.productById("a"), nullptr);
    EXPECT_TRUE(store.productById("a")->availableToPurchase);
    EXPECT_EQ(store.productById("a")->localizedPriceString, "$1.00");
    EXPECT_FALSE(store.productById("b")->availableToPurchase);
    EXPECT_EQ(store.productById("c"), nullptr);

    store.purchasesFetchError = "offline";
    store.purchaseFailureReason = "UserCancelled";
    store.fetchPurchases();
    store.purchaseProduct("a");
    // The disconnect waits behind the two answers already queued, so one poll() delivers all three
    // in the order they were asked for.
    store.disconnect("gone");
    store.poll();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"products:2", "purchasesFailed:offline",
                                                       "failed:a:UserCancelled", "disconnected:gone"}));
}

TEST(InAppPurchasesTest, DesktopSellsWhatIsAskedAndHoldsNonConsumables) {
    DesktopInAppPurchases store(std::map<std::string, std::string>{{"coins", "$0.99"}});
    Journal journal(store);
    // A confirmation asked for inside a notification is answered at the next poll.
    store.purchasePending.add([&store](const IapOrder& o) { store.confirmPurchase(o); });
    store.fetchProducts({{"coins", IapProductType::Consumable}, {"pass", IapProductType::NonConsumable}});
    store.poll();
    // The price comes from the map given to the constructor; pass has no entry there and can be
    // bought all the same.
    EXPECT_EQ(store.productById("coins")->localizedPriceString, "$0.99");
    EXPECT_TRUE(store.productById("pass")->availableToPurchase);
    store.purchaseProduct("coins");
    store.purchaseProduct("pass");
    store.purchaseProduct("unknown");
    store.poll();
    // That poll delivered three purchase answers, and the listener asked for two confirmations
    // meanwhile. They must still be waiting here; a poll that ran until the queue was empty would
    // have answered them already.
    EXPECT_TRUE(store.hasPendingAnswers());
    store.poll();
    // Both purchases are confirmed by now. The consumable coins are not kept but the pass is, so
    // one purchase is listed.
    store.fetchPurchases();
    store.poll();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"products:2", "pending:coins", "pending:pass",
                                                       "failed:unknown:ProductUnavailable", "confirmed:coins",
                                                       "confirmed:pass", "purchases:1"}));
    bool restored = false;
    // The callback writes to restored when poll() runs, so the variable has to outlive that call.
    store.restoreTransactions([&](bool ok, const std::string&) { restored = ok; });
    store.poll();
    EXPECT_TRUE(restored);
}

}  // namespace
}  // namespace engine
