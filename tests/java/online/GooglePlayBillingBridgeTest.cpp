// The billing bridge through the real JVM and the desktop billing library, against the fake
// development store: answers come on Java threads and reach the callers on the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "java/support/StandInFixture.h"
#include "online/billing/GooglePlayBillingBridge.h"

namespace online {
namespace {

using engine::java::callStatic;
using engine::java::JavaObject;
using engine::java::newObject;

// Ids the fake store sells. The price test requests the first two and leaves the third out on
// purpose: its price must then read as an empty string, although the store knows the product.
constexpr const char* Gp99 = "com.tessivane.gp99";
constexpr const char* Gp499 = "com.tessivane.gp499";
constexpr const char* Gp999 = "com.tessivane.gp999";

// Builds an enabled definition with only the key and the product id filled in. An empty id gives
// the key "key-" and an empty product id, which is how the tests make a catalogue entry with
// nothing to query.
RechargeProductDefinition product(const char* id) {
    RechargeProductDefinition d;
    d.Key = std::string("key-") + id;
    d.ProductId = id;
    d.Enabled = true;
    return d;
}

// Gives each test its own bridge and records what comes out of it: `results` holds the answers to
// purchase callers, `unclaimed` the records that were handed on because no caller was waiting for
// them. Both only grow, so tests compare sizes and read fixed indexes to tell which step produced
// an entry.
class GooglePlayBillingBridgeTest : public engine::java::testing::StandInFixture {
  protected:
    void SetUp() override {
        StandInFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // set-up would go on and build a bridge on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        // The dispatcher's queue is static and so shared by the tests of this process; answers
        // left over from an earlier one must not reach the new bridge.
        BillingCallbackDispatcher::Drain();
        bridge = std::make_unique<GooglePlayBillingBridge>();
        // The handler appends instead of replacing, so records from several updates stay in
        // arrival order. It captures the fixture, which is why TearDown lets the bridge go before
        // anything else.
        bridge->SetUnclaimedPurchasesHandler([this](const std::vector<PlatformPurchaseRecord>& l) {
            unclaimed.insert(unclaimed.end(), l.begin(), l.end());
        });
    }
    void TearDown() override {
        // The bridge goes first, then whatever is still queued, and the base fixture last.
        // TearDown also runs after a failed SetUp, when the bridge was not created; resetting an
        // empty pointer does nothing.
        bridge.reset();
        BillingCallbackDispatcher::Drain();
        StandInFixture::TearDown();
    }

    static void script(const char* outcome) {
        // A failed assertion returns from this helper only. The calling test goes on and is still
        // marked as failed.
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "purchase", outcome).ok());
    }

    // Initialises with the catalogue and waits for the answer.
    std::pair<bool, std::string> initialize(const std::vector<RechargeProductDefinition>& products) {
        bool answered = false;
        std::pair<bool, std::string> got;
        bridge->Initialize(nullptr, products, [&](bool ok, const std::string& message) {
            // The flag is set two lines below, so a second call during the wait finds it true and
            // is reported.
            EXPECT_FALSE(answered) << "answered once";
            // `answered` and `got` are plain variables without a lock. That works only because the
            // callback runs on the same thread that polls them in frameUntil.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            answered = true;
            got = {ok, message};
        });
        EXPECT_TRUE(frameUntil([&] { return answered; })) << "no initialisation answer";
        return got;
    }

    // Starts a purchase; the answer lands in `results`.
    void purchase(const RechargeProductDefinition* definition, const std::string& tag) {
        // The definition is passed on unchanged, null included, so tests can check how the bridge
        // refuses it. The callback may run inside this call when the purchase fails before
        // launching; callers that wait for an answer must note the size of `results` beforehand.
        bridge->Purchase(nullptr, definition, tag, [this](const PlatformPurchaseResult& r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            results.push_back(r);
        });
    }
    // Waits until `results` has grown past its size before the start and returns the newest entry.
    // With two results already there it waits for a third and returns results[2]. If no answer
    // comes, the expectation fails and a default result is returned, which avoids calling back()
    // on a vector that may be empty.
    PlatformPurchaseResult buy(const RechargeProductDefinition& definition, const std::string& tag) {
        const std::size_t before = results.size();
        purchase(&definition, tag);
        EXPECT_TRUE(frameUntil([&] { return results.size() > before; })) << "no purchase answer";
        return results.size() > before ? results.back() : PlatformPurchaseResult{};
    }

    // Wraps the items in a Java ArrayList, the form in which OnPurchasesUpdated takes an update.
    // An empty vector gives an empty list, which differs from the null list another test passes.
    static JavaObject purchasesList(const std::vector<JavaObject>& items) {
        JavaObject list = newObject("java.util.ArrayList").value();
        for (const auto& i : items)
            EXPECT_TRUE(list.call<bool>("add", i).ok());
        return list;
    }
    // The order id is derived from the token, so the token "first" gives "GPA.first". State 1 is
    // read as PURCHASED and 2 as PENDING. An empty account stands for a store that returned no
    // order tag.
    static JavaObject fakePurchase(const char* id, const char* token, int state, const char* account) {
        auto p = newObject("com.quillory.probe.FakePurchase", id, token, std::string("GPA.") + token, state,
                           account);
        EXPECT_TRUE(p.ok()) << p.error();
        return p.valueOr(JavaObject());
    }

    // Taken while the fixture is constructed, on the thread that later runs the test body and its
    // frames.
    std::thread::id mainThread = std::this_thread::get_id();
    std::unique_ptr<GooglePlayBillingBridge> bridge;
    std::vector<PlatformPurchaseResult> results;
    std::vector<PlatformPurchaseRecord> unclaimed;
    // Captures for the whole life of the fixture, so a match may come from any earlier step of the
    // same test, not just the latest call.
    engine::log::LogCapture log;
};

TEST_F(GooglePlayBillingBridgeTest, InitializeQueriesEachProductOnceAndLoadsItsPrice) {
    EXPECT_TRUE(bridge->IsAvailable());
    EXPECT_FALSE(bridge->IsReady());
    // Four entries go in and two ids come out: the repeated one is dropped and so is the empty
    // one, and the rest keep their order. The log lines below pin the count and the list.
    auto [ok, message] = initialize({product(Gp99), product(Gp499), product(Gp99), product("")});
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(bridge->IsReady());
    EXPECT_TRUE(
        log.contains("initialize requested. productCount=2 productIds=[com.tessivane.gp99, "
                     "com.tessivane.gp499]"));
    EXPECT_TRUE(log.contains("requestedCount=2 returnedCount=2 unfetchedCount=0"));
    EXPECT_EQ(bridge->GetLocalizedPrice(Gp99), "$0.99");
    EXPECT_EQ(bridge->GetLocalizedPrice(Gp499), "$4.99");
    EXPECT_EQ(bridge->GetLocalizedPrice(Gp999), "");
    EXPECT_EQ(bridge->GetLocalizedPrice(""), "");
}

TEST_F(GooglePlayBillingBridgeTest, InitializeWithoutProductIdsIsReadyAtOnceWithoutConnecting) {
    bool answered = false;
    bridge->Initialize(nullptr, {product("")},
                       [&](bool ok, const std::string& m) { answered = ok && m.empty(); });
    // Checked before a frame has run: with the empty id dropped nothing is left to query, so
    // success is reported inside the Initialize call itself.
    EXPECT_TRUE(answered) << "before any frame";
    EXPECT_TRUE(bridge->IsReady());
    EXPECT_FALSE(log.contains("connecting billing client"));
}

TEST_F(GooglePlayBillingBridgeTest, InitializationFailures) {
    // A product the store does not know: no details at all.
    auto [ok, message] = initialize({product("com.tessivane.nope")});
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        message,
        "Google Play returned no product details. Check SKU, track, tester account, and install source.");
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "product details missing for com.tessivane.nope"));
    // A query that succeeds but finds no product counts as a failed initialisation; otherwise the
    // bridge would call itself ready with nothing to sell.
    EXPECT_FALSE(bridge->IsReady());

    // An unreachable store fails the setup.
    ASSERT_TRUE(callStatic("com.quillory.probe.FakeDevServices", "stop").ok());
    // Reuses the bridge whose first attempt failed, so a failed initialisation must leave it able
    // to start again. std::tie assigns into the two names bound above.
    std::tie(ok, message) = initialize({product(Gp99)});
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("unreachable"), std::string::npos) << message;
    EXPECT_FALSE(bridge->IsReady());
}

TEST_F(GooglePlayBillingBridgeTest, PurchasesBeforeInitialisationLoadOnDemandAndReportEachOutcome) {
    // The bridge is never initialised here, so the first purchase has to connect and query by
    // itself before the sheet can be launched.
    const RechargeProductDefinition gp99 = product(Gp99), gp499 = product(Gp499), gp999 = product(Gp999);
    struct Case {
        const char* script;
        const RechargeProductDefinition* definition;
        bool success;
        bool cancelled;
        const char* text;  // the error, or the purchase state on success
    };
    // The order of the rows matters because the store remembers purchases. The first row leaves
    // one product owned, and the last row buys it again and is refused although the script says
    // approve. The three rows in between that do not complete can share one product, as they leave
    // nothing held. A number as script makes the store answer with that response code; 7 is the
    // billing library's "item already owned".
    const Case cases[] = {
        {"approve", &gp99, true, false, "PURCHASED"},
        {"pending", &gp499, true, false, "PENDING"},
        {"cancel", &gp999, false, true, "Google Play purchase was cancelled by the user."},
        {"error", &gp999, false, false, "The development store answered with response code 6."},
        {"7", &gp999, false, false, "Item is already owned."},
        {"approve", &gp99, false, false, "Item is already owned."},  // still held by the store
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.definition->ProductIdOrEmpty());
        script(c.script);
        // The tags run from order-1 to order-6. Each is sent along as the account id, and the
        // store returns it with the purchase, which ties an answer to its order.
        const std::string tag = "order-" + std::to_string(++n);
        const PlatformPurchaseResult r = buy(*c.definition, tag);
        EXPECT_EQ(r.Success, c.success);
        EXPECT_EQ(r.UserCancelled, c.cancelled);
        if (c.success) {
            EXPECT_EQ(r.Purchase.PurchaseState, c.text);
            EXPECT_EQ(r.Purchase.ProductId, c.definition->ProductIdOrEmpty());
            EXPECT_EQ(r.Purchase.ObfuscatedAccountId, tag);
            EXPECT_FALSE(r.Purchase.PurchaseToken.empty());
            EXPECT_FALSE(r.Purchase.OrderId.empty());
        } else {
            EXPECT_EQ(r.ErrorMessage, c.text);
        }
        // Each on-demand load queries the product being bought alone.
        EXPECT_EQ(bridge->prices().size(), 1u);
        EXPECT_EQ(bridge->prices().count(c.definition->ProductIdOrEmpty()), 1u);
        // Failures must release the waiting slot as well; a slot left taken would make the next
        // row supersede a purchase that is already over.
        EXPECT_FALSE(bridge->purchaseWaiting());
    }
    EXPECT_EQ(results.size(), std::size(cases));
    EXPECT_TRUE(
        log.contains(engine::log::Level::Warning, "purchase requires an on-demand billing reconnect/query"));
    EXPECT_TRUE(log.contains("on-demand product query succeeded, continuing purchase launch"));
    EXPECT_TRUE(unclaimed.empty());

    // The store still holds the purchased and the pending one.
    bool restored = false;
    std::vector<PlatformPurchaseRecord> held;
    bridge->RestorePurchases(nullptr, [&](const std::vector<PlatformPurchaseRecord>& l) {
        held = l;
        restored = true;
    });
    ASSERT_TRUE(frameUntil([&] { return restored; }));
    // Fatal, because the lines below index into the list. Only the first two rows left something
    // at the store; the cancelled and refused ones did not.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].ProductId, Gp99);
    EXPECT_EQ(held[0].PurchaseState, "PURCHASED");
    EXPECT_EQ(held[0].ObfuscatedAccountId, "order-1");
    EXPECT_EQ(held[1].PurchaseState, "PENDING");
}

TEST_F(GooglePlayBillingBridgeTest, PurchasesThatFailBeforeLaunching) {
    RechargeProductDefinition noId;
    // A key without a product id: the key must not be used in its place.
    noId.Key = "k";
    const RechargeProductDefinition unknown = product("com.tessivane.nope");
    struct Case {
        const RechargeProductDefinition* definition;
        const char* error;
        bool atOnce;
    };
    // `atOnce` tells where the refusal happens. A missing definition or id is caught inside the
    // Purchase call, while an unknown id has to go to the store first, so its answer needs frames.
    const Case cases[] = {
        {nullptr, "Google Play Billing product is not configured.", true},
        {&noId, "Google Play Billing product is not configured.", true},
        {&unknown,
         "Google Play returned no product details. Check SKU, track, tester account, and install source. "
         "productId=com.tessivane.nope",
         false},
    };
    for (const Case& c : cases) {
        const std::size_t before = results.size();
        purchase(c.definition, "order-1");
        EXPECT_EQ(results.size() > before, c.atOnce) << c.error;
        ASSERT_TRUE(frameUntil([&] { return results.size() > before; }));
        EXPECT_FALSE(results.back().Success);
        EXPECT_FALSE(results.back().UserCancelled);
        EXPECT_EQ(results.back().ErrorMessage, c.error);
    }
}

TEST_F(GooglePlayBillingBridgeTest, ANewPurchaseAnswersTheWaitingOneAndItsLateAnswerGoesUnclaimed) {
    ASSERT_TRUE(initialize({product(Gp99), product(Gp499)}).first);
    const RechargeProductDefinition gp99 = product(Gp99), gp499 = product(Gp499);
    purchase(&gp499, "order-1");
    // The second purchase must meet a flow that is really on screen, so the test waits for the
    // sheet before going on.
    ASSERT_TRUE(frameUntil([&] { return sheets().showing(); })) << "the sheet never showed";
    EXPECT_TRUE(bridge->purchaseWaiting());

    // The library refuses a second flow while the sheet shows; the first caller is not left waiting.
    purchase(&gp99, "order-2");
    // Both answers arrive inside the second call, with no frame between. The earlier caller is
    // answered first with the superseded text, then the new one with the library's refusal.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].ErrorMessage, GooglePlayBillingBridge::SupersededText);
    EXPECT_FALSE(results[0].Success);
    EXPECT_EQ(results[1].ErrorMessage, "A purchase flow is already showing.");
    // Neither caller waits any more, yet the first sheet is still open and can still lead to a
    // payment.
    EXPECT_FALSE(bridge->purchaseWaiting());

    // The player still buys on the first sheet: that purchase is paid for, so it is handed on.
    sheets().button("Buy")->click();
    ASSERT_TRUE(frameUntil([&] { return !unclaimed.empty(); }));
    EXPECT_EQ(results.size(), 2u) << "no caller is answered twice";
    EXPECT_EQ(unclaimed[0].ProductId, Gp499);
    EXPECT_EQ(unclaimed[0].ObfuscatedAccountId, "order-1");
    EXPECT_EQ(unclaimed[0].PurchaseState, "PURCHASED");
}

TEST_F(GooglePlayBillingBridgeTest, OnlyTheWaitingPurchasesOwnAnswerIsReported) {
    ASSERT_TRUE(initialize({product(Gp99)}).first);
    const RechargeProductDefinition gp99 = product(Gp99);

    // An update nobody waits for is handed on, not reported.
    bridge->OnPurchasesUpdated(0, "", purchasesList({fakePurchase(Gp99, "stray", 1, "order-0")}));
    ASSERT_EQ(unclaimed.size(), 1u);
    EXPECT_EQ(unclaimed[0].PurchaseToken, "stray");

    purchase(&gp99, "order-5");
    ASSERT_TRUE(frameUntil([&] { return sheets().showing(); }));
    // A purchase made under another order number is not this one's answer.
    bridge->OnPurchasesUpdated(0, "", purchasesList({fakePurchase(Gp99, "other", 1, "order-4")}));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(bridge->purchaseWaiting());
    ASSERT_EQ(unclaimed.size(), 2u);

    // Two purchases in one update: the first is reported, with the tag it was launched with when
    // the store gave none; the second is handed on.
    bridge->OnPurchasesUpdated(
        0, "",
        purchasesList({fakePurchase(Gp99, "first", 1, ""), fakePurchase(Gp99, "second", 2, "order-9")}));
    // The record "first" has an empty account, so it is accepted for the waiting purchase and
    // given the tag order-5. An account that is filled in but different, as with order-4 above, is
    // not accepted.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Success);
    EXPECT_EQ(results[0].Purchase.PurchaseToken, "first");
    EXPECT_EQ(results[0].Purchase.OrderId, "GPA.first");
    EXPECT_EQ(results[0].Purchase.ObfuscatedAccountId, "order-5");
    ASSERT_EQ(unclaimed.size(), 3u);
    // Index 2, since "stray" and "other" already take the first two places.
    EXPECT_EQ(unclaimed[2].PurchaseToken, "second");
    EXPECT_EQ(unclaimed[2].PurchaseState, "PENDING");

    // The sheet's own answer, cancelled, arrives with nobody waiting: only logged.
    sheets().button("Cancel")->click();
    // No callback is left to wait on, so the log line is the signal that the answer came through.
    // Response code 1 is the billing library's "cancelled by the user".
    ASSERT_TRUE(frameUntil([&] { return log.contains("purchases updated. responseCode=1"); }));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(unclaimed.size(), 3u);
}

TEST_F(GooglePlayBillingBridgeTest, AnOkAnswerWithoutPurchasesFailsTheWaitingOne) {
    ASSERT_TRUE(initialize({product(Gp99)}).first);
    const RechargeProductDefinition gp99 = product(Gp99);
    purchase(&gp99, "order-5");
    ASSERT_TRUE(frameUntil([&] { return sheets().showing(); }));
    // A null list together with an OK code. The waiting caller must still get an answer, or it
    // would wait for records that do not come.
    bridge->OnPurchasesUpdated(0, "", JavaObject());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ErrorMessage, "Google Play returned no purchase records.");
    sheets().button("Cancel")->click();
}

TEST_F(GooglePlayBillingBridgeTest, ADisconnectedBridgeReconnectsForTheNextPurchase) {
    ASSERT_TRUE(initialize({product(Gp99), product(Gp499)}).first);
    ASSERT_TRUE(callStatic("com.android.billingclient.api.DesktopBillingClient", "disconnectAll").ok());
    // The loss of the connection reaches the bridge later than the call that caused it, so frames
    // have to run before it stops being ready.
    ASSERT_TRUE(frameUntil([&] { return !bridge->IsReady(); }));

    // Not ready: nothing to restore, answered at once.
    bool restored = false;
    // The flag becomes true only for an empty list, so an answer that carries records would fail
    // the check as well as no answer.
    bridge->RestorePurchases(nullptr,
                             [&](const std::vector<PlatformPurchaseRecord>& l) { restored = l.empty(); });
    EXPECT_TRUE(restored);

    script("approve");
    const PlatformPurchaseResult r = buy(product(Gp499), "order-3");
    EXPECT_TRUE(r.Success) << r.ErrorMessage;
    EXPECT_TRUE(bridge->IsReady());
    EXPECT_TRUE(
        log.contains("connecting billing client for on-demand product query. productId=com.tessivane.gp499"));
}

TEST_F(GooglePlayBillingBridgeTest, AnswersQueuedForABridgeThatIsGoneAreDropped) {
    bool answered = false;
    bridge->Initialize(nullptr, {product(Gp99)}, [&](bool, const std::string&) { answered = true; });
    // Wait for the library's answers to be queued, then let the bridge go before they run.
    for (int i = 0; i < 2000 && BillingCallbackDispatcher::Pending() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop above is bounded at 2000 waits of 2 ms, about 4 s. It sleeps instead of running
    // frames, because a frame would deliver the queued answers to the living bridge. The assertion
    // makes sure something really is queued, as the test would otherwise pass without proving
    // anything.
    ASSERT_GT(BillingCallbackDispatcher::Pending(), 0u);
    bridge.reset();
    // Gives the queued answers frames in which to run after the bridge is gone.
    world.frames(3);
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace online
