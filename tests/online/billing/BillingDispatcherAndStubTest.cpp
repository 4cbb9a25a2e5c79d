// The main-thread queue of billing answers and the development billing stub.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "online/billing/BillingCallbackDispatcher.h"
#include "online/billing/EditorBillingStub.h"
#include "online/billing/GooglePlayBillingBridge.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

RechargeProductDefinition product(const char* id, const char* key = "k") {
    RechargeProductDefinition d;
    d.Key = key;
    if (id)
        d.ProductId = id;
    return d;
}

class BillingCallbackDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { BillingCallbackDispatcher::Drain(); }
    void TearDown() override { BillingCallbackDispatcher::Drain(); }
    engine::testing::SteppedWorld sw;
    engine::log::LogCapture log;
};

TEST_F(BillingCallbackDispatcherTest, LivesOnOnePersistentObject) {
    BillingCallbackDispatcher* d = BillingCallbackDispatcher::EnsureInstance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(BillingCallbackDispatcher::EnsureInstance(), d);
    EXPECT_EQ(d->object().name(), "GooglePlayBillingDispatcher");
    EXPECT_TRUE(d->object().persistent());
}

TEST_F(BillingCallbackDispatcherTest, ActionsFromOtherThreadsRunInOrderOnTheFrame) {
    BillingCallbackDispatcher::EnsureInstance();
    std::vector<int> ran;
    std::set<std::thread::id> threads;
    std::thread producer([&] {
        for (int i = 0; i < 50; ++i)
            BillingCallbackDispatcher::Enqueue([&, i] {
                ran.push_back(i);
                threads.insert(std::this_thread::get_id());
            });
    });
    producer.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs off the frame";
    // An action may queue another; it runs in the same frame's drain.
    BillingCallbackDispatcher::Enqueue(
        [&] { BillingCallbackDispatcher::Enqueue([&] { ran.push_back(99); }); });
    sw.frame();
    ASSERT_EQ(ran.size(), 51u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(ran.back(), 99);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(BillingCallbackDispatcherTest, AnErrorStopsThatFramesDrainingAndTheRestRunNextFrame) {
    BillingCallbackDispatcher::EnsureInstance();
    std::vector<int> ran;
    BillingCallbackDispatcher::Enqueue([&] { ran.push_back(1); });
    BillingCallbackDispatcher::Enqueue([] { throw std::runtime_error("boom"); });
    BillingCallbackDispatcher::Enqueue([&] { ran.push_back(2); });
    sw.frame();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(BillingCallbackDispatcher::Pending(), 1u);
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "boom"));
    sw.frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(BillingCallbackDispatcher::Pending(), 0u);
}

TEST(GooglePlayBillingBridgeIdsTest, CollectProductIdsKeepsDistinctNonEmptyIdsInOrder) {
    struct Case {
        std::vector<const char*> ids;  // nullptr: an entry without a product id
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a", "b", "a", "c", "b"}, {"a", "b", "c"}},
        {{"", nullptr, "x", ""}, {"x"}},
    };
    for (const Case& c : cases) {
        std::vector<RechargeProductDefinition> products;
        for (const char* id : c.ids)
            products.push_back(product(id));
        EXPECT_EQ(GooglePlayBillingBridge::CollectProductIds(products), c.expected);
    }
}

TEST(EditorBillingStubTest, EveryPurchaseSucceedsAtOnce) {
    EditorBillingStub stub;
    EXPECT_TRUE(stub.IsAvailable());
    EXPECT_FALSE(stub.IsReady());
    bool initialised = false;
    stub.Initialize(nullptr, {product("gp99"), product(nullptr)},
                    [&](bool ok, const std::string& message) { initialised = ok && message.empty(); });
    EXPECT_TRUE(initialised);
    EXPECT_TRUE(stub.IsReady());
    EXPECT_EQ(stub.GetLocalizedPrice("gp99"), "");
    EXPECT_EQ(stub.GetLocalizedPrice(""), "");

    const RechargeProductDefinition gp99 = product("gp99");
    std::vector<PlatformPurchaseResult> results;
    for (int i = 0; i < 2; ++i)
        stub.Purchase(nullptr, &gp99, "order-1",
                      [&](const PlatformPurchaseResult& r) { results.push_back(r); });
    stub.Purchase(nullptr, nullptr, "", [&](const PlatformPurchaseResult& r) { results.push_back(r); });
    stub.Purchase(nullptr, &gp99, "", nullptr);  // no callback, nothing to answer
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) {
        EXPECT_TRUE(r.Success);
        EXPECT_EQ(r.Purchase.PurchaseState, "PURCHASED");
        EXPECT_EQ(r.Purchase.PurchaseToken.size(), 32u);
        EXPECT_EQ(r.Purchase.PurchaseToken.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(r.Purchase.OrderId.rfind("EDITOR_", 0), 0u);
    }
    EXPECT_EQ(results[0].Purchase.ProductId, "gp99");
    EXPECT_EQ(results[0].Purchase.ObfuscatedAccountId, "order-1");
    EXPECT_NE(results[0].Purchase.PurchaseToken, results[1].Purchase.PurchaseToken);
    EXPECT_EQ(results[2].Purchase.ProductId, "");

    // Ticks count 100 ns since the start of year 1: today is past year 2020 (637'134'336'000'000'000).
    EXPECT_GT(EditorBillingStub::LocalTicksNow(), 637'134'336'000'000'000LL);
    bool restored = false;
    stub.RestorePurchases(nullptr,
                          [&](const std::vector<PlatformPurchaseRecord>& l) { restored = l.empty(); });
    EXPECT_TRUE(restored);
}

}  // namespace
}  // namespace online
