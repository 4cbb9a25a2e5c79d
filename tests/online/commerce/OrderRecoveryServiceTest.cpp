// The order cache's operations, the exactly-once grant with its ledger, the retry sequence on the
// stepped clock and start-up recovery, against a scripted transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/server/GameServerApi.h"
#include "online/support/FakeNetworkClient.h"
#include "online/support/OnlineTestHost.h"
#include "online/support/PreferencesJsonStore.h"
#include "online/support/SessionFixture.h"

namespace online {
namespace {

using testing::FakeNetworkClient;

// The balance is kept as decimal text under this key. A missing key reads as 0, which is why
// StartOver can reset the coins by removing it.
constexpr const char* CoinsKey = "test_coins";

// The game's side as the player record does it: every grant saves and flushes at once.
class CoinAdapter final : public IGameRewardAdapter {
  public:
    explicit CoinAdapter(engine::Preferences& prefs) : prefs_(prefs) {}
    // Item id 1 stands for the coins. The call is counted before the amount is checked, so `calls`
    // includes refused grants too. A bag with no coins, or a negative amount, returns false before
    // anything is written.
    bool ApplyReward(const RewardGrantData& data) override {
        ++calls;
        const int coins = data.Amount(1);
        if (coins <= 0)
            return false;
        prefs_.set(CoinsKey, std::to_string(Coins(prefs_) + coins));
        // The grant test expects the flush count to rise by exactly one over a whole grant, and
        // this flush is part of that grant. A second flush here, or one elsewhere in the grant,
        // would break that count.
        prefs_.flush();
        return true;
    }
    // std::stoi throws on text that does not start with a number, so a damaged balance fails the
    // test instead of passing as zero.
    static int Coins(const engine::Preferences& prefs) { return std::stoi(prefs.getString(CoinsKey, "0")); }
    int calls = 0;

  private:
    engine::Preferences& prefs_;
};

// Builds an enabled entry; the fields not set here keep the defaults of the definition type.
RechargeProductDefinition Product(const char* key, const char* id, RechargeType type, int slot) {
    RechargeProductDefinition d;
    d.Key = key;
    d.ProductId = id;
    d.RechargeType = type;
    d.SlotId = slot;
    d.Enabled = true;
    return d;
}

// The two offers share one product id and differ in key and slot, so a search by product id alone
// cannot tell them apart. Tests take entries by position: index 0 is coins_1 and index 1 is
// coins_2, so new entries belong at the end.
std::vector<RechargeProductDefinition> Catalogue() {
    return {Product("coins_1", "com.tessivane.gp99", RechargeType::Normal, 1),
            Product("coins_2", "com.tessivane.gp499", RechargeType::Normal, 2),
            Product("offer_a", "com.tessivane.offer", RechargeType::SpecialOffer, 1),
            Product("offer_b", "com.tessivane.offer", RechargeType::SpecialOffer, 2)};
}

// The last argument is the account tag the purchase carries. Tests put an order number there, or
// leave it empty to make the service find the order another way.
PlatformPurchaseRecord Purchase(std::string id, std::string token, std::string tag) {
    return {std::move(id), std::move(token), "GPA." + token, "PURCHASED", std::move(tag)};
}

// `extra` lands inside the data object, right after the reward, so it must start with a comma, as
// in `,"x":1`. The 10 coins here and the 100 of Resolve make the 110 that many tests expect.
std::string Paid(const std::string& extra = "") {
    return R"({"code":0,"data":{"verified":true,"status":"paid","reward":{"coins":10})" + extra + "}}";
}
// The code is 0, so the call itself succeeded; it is the order that is still open. This separates
// "not paid yet" from the 503 answers used for a failing server.
const char* NotPaid = R"({"code":0,"data":{"verified":false,"status":"pending","reward":null}})";

// Billing that holds a fixed list of purchases.
class HeldPurchases final : public IPlatformBilling {
  public:
    bool IsAvailable() const override { return true; }
    bool IsReady() const override { return ready; }
    void Initialize(engine::Component*, const std::vector<RechargeProductDefinition>&,
                    InitializeCallback cb) override {
        // Success is reported inside the call, before Initialize returns, so no frame has to pass.
        cb(true, "");
    }
    std::string GetLocalizedPrice(const std::string&) const override { return ""; }
    void Purchase(engine::Component*, const RechargeProductDefinition*, const std::string&,
                  PurchaseCallback) override {}
    // The callback also runs inside the call. The list is copied out and not used up, so a second
    // start-up is handed the same purchases again. With `answers` false the request is still
    // counted but its callback is dropped, which models a restore that hangs.
    void RestorePurchases(engine::Component*, RestoreCallback cb) override {
        ++restores;
        if (answers)
            cb(held);
    }
    bool ready = true;
    bool answers = true;
    int restores = 0;
    std::vector<PlatformPurchaseRecord> held;
};

// Wires a real service, API and reward chain to a scripted client, in-memory session data and a
// world that moves only when a test steps it. A test queues answers in the order in which the
// requests will be sent, starts an operation, steps frames and then compares the paths sent, the
// coins and the stored cache. Because answers are matched by order alone, one extra or missing
// request shifts every later answer.
class OrderRecoveryServiceTest : public testing::SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // The service stamps its records with this user id, and the tests rely on it: entries of
        // "u-1" belong to the current account and those of "u-2" do not. The expiry lies 86400
        // seconds after the fixed Now, so the session stays valid while a test steps its clock.
        session.Token = "session-token-recovery";
        session.UserId = "u-1";
        session.ExpiresAt = Now + 86400;
    }

    // The resolver of the game: 100 base coins for every known product, plus the server's reward.
    std::optional<RewardGrantData> Resolve(const RechargeProductDefinition* d,
                                           const nlohmann::json* server) const {
        // Sums two sources into one bag. A known product with the reward of Paid() gives 100 + 10
        // = 110 coins, a known product with a null reward gives 100, and an unknown product with a
        // null reward gives nothing.
        RewardGrantData bag;
        if (d)
            bag.AddItem(1, 100);
        if (auto extra = rewards.BuildRewardData(server))
            for (const auto& [id, amount] : extra->ItemCounts)
                bag.AddItem(id, amount);
        // An empty bag is turned into no bag at all, which the service reports as NotApplied and
        // which leaves the cache entries in place.
        if (!bag.HasAnyReward())
            return std::nullopt;
        return bag;
    }

    // No cache, no coins, no ledger, nothing sent: the next case of a table starts from nothing.
    void StartOver() {
        // The queued replies are not touched, so a table case has to use up every answer it queued
        // or the next case would receive the rest.
        preferences.remove(CachedOrderStore::CacheKey);
        preferences.remove(CoinsKey);
        preferences.remove(GrantedPurchaseLedger::Key);
        client.sent.clear();
    }

    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        // Drops scheme and host but keeps the query string, so the order number is part of the
        // comparison. A URL without "/api/" would make substr throw.
        for (const auto& r : client.sent)
            out.push_back(r.Url.substr(r.Url.find("/api/")));
        return out;
    }

    template <class Done>
    bool FrameUntil(Done done, int maxFrames = 600) {
        // The condition is tested before each frame and once more after the last, so something
        // already true costs no frame. With steps of 0.1 s the default limit is 60 s of world
        // time. The result tells whether the condition was met, so callers have to assert it.
        for (int i = 0; i < maxFrames && !done(); ++i)
            world.frame();
        return done();
    }

    // The order of these members matters, as they are built from top to bottom: the API needs
    // config and client, the rewards need the adapter, and the service takes pointers to nearly
    // all of them.
    GoogleSdkLocalConfig config = Config("https://game.example");
    FakeNetworkClient client;
    GameServerApi api{config, client, session};
    CoinAdapter adapter{preferences};
    RewardService rewards{&adapter};
    RechargeProductCatalog catalog{Catalogue()};
    // Collects the reason given with each save request, in order, so that a test can tell which
    // path of the recovery led to a grant.
    std::vector<std::string> saves;
    // The two callbacks capture the fixture: the first decides what a purchase is worth, the
    // second stands in for the game's save and merely notes the reason.
    OrderRecoveryService service{
        &api,
        &rewards,
        [this](const RechargeProductDefinition* d, const nlohmann::json* r) { return Resolve(d, r); },
        [this](std::string_view reason) { saves.emplace_back(reason); },
        &preferences,
        &session,
        &catalog};
    // Declared after the service, so it is destroyed before it; routines run by the host do not
    // outlive the service they work on. The step of 0.1 s is the basis of the time limits in the
    // tests below.
    engine::testing::SteppedWorld world{0.1};
    // Has to follow `world`, whose object it is created on. The world owns the component, so this
    // pointer is not deleted here.
    testing::RoutineHost* host = world->createObject("Host")->addComponent<testing::RoutineHost>();
};

TEST_F(OrderRecoveryServiceTest, CacheRecordsReplaceAndCompleteTheirEntries) {
    const auto gp99 = Catalogue()[0];
    service.RecordCreatedOrder(gp99, "A1");
    // The same number again must not add a second entry: three calls leave the two orders A1 and
    // A2.
    service.RecordCreatedOrder(gp99, "A1");
    service.RecordCreatedOrder(gp99, "A2");
    auto store = service.LoadStore();
    ASSERT_EQ(store.createdOrders.size(), 2u) << "a new record with the same number replaces the old";
    EXPECT_EQ(store.createdOrders[0].productKey, "coins_1");
    EXPECT_EQ(store.createdOrders[0].productKind, "Consumable");
    EXPECT_EQ(store.createdOrders[0].createdAt, Now);
    EXPECT_EQ(store.createdOrders[0].accountId, "u-1");

    // Without an order number the purchase's account tag is its number; a token is cached once.
    service.RecordPendingPurchase("", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    // Same token as the call before, so this replaces that entry; together with tok-2 two entries
    // remain, not three.
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    service.RecordPendingPurchase("A2", &gp99, Purchase("com.tessivane.gp99", "tok-2", "A2"));
    store = service.LoadStore();
    ASSERT_EQ(store.pendingPurchases.size(), 2u);
    EXPECT_EQ(store.pendingPurchases[0].orderNo, "A1");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix. The next check adds its 6 characters to the 32 that follow it.
    EXPECT_EQ(store.pendingPurchases[0].clientTraceId.rfind("trace-", 0), 0u);
    EXPECT_EQ(store.pendingPurchases[0].clientTraceId.size(), 6u + 32u);
    EXPECT_EQ(store.pendingPurchases[0].rechargeType, 0);

    // Completing an order clears both lists by its number: the created order A1 and the pending
    // purchase tok-1 go, while everything of A2 stays.
    service.MarkOrderCompleted("A1");
    store = service.LoadStore();
    ASSERT_EQ(store.createdOrders.size(), 1u);
    EXPECT_EQ(store.createdOrders[0].orderNo, "A2");
    ASSERT_EQ(store.pendingPurchases.size(), 1u);
    EXPECT_EQ(store.pendingPurchases[0].purchaseToken, "tok-2");

    // A text that is not JSON reads as an empty cache and is replaced by the next save.
    preferences.set(CachedOrderStore::CacheKey, "{not json");
    EXPECT_TRUE(service.LoadStore().createdOrders.empty());
    service.RecordCreatedOrder(gp99, "A3");
    // A single entry shows that A2, cached before the text was damaged, is not brought back by the
    // save.
    EXPECT_EQ(service.LoadStore().createdOrders.size(), 1u);
}

TEST_F(OrderRecoveryServiceTest, DefinitionLookupByKeyThenTypeAndSlotThenUniqueProductId) {
    struct Case {
        const char* key;
        const char* productId;
        int type;
        int slot;
        const char* found;  // key, or nullptr
    };
    // Each row blocks the earlier steps of the search to reach a later one. In the first, the key
    // wins although product id, type and slot all point to coins_1. In the second the key is
    // unknown, so type 3 with slot 2 decides. In the third, type -1 matches no entry and the
    // product id is left. The last two match at no step and must give null instead of a near
    // guess.
    const Case cases[] = {
        {"coins_2", "com.tessivane.gp99", 0, 1, "coins_2"},
        {"missing", "", 3, 2, "offer_b"},
        {"", "com.tessivane.gp99", -1, 0, "coins_1"},
        {"", "com.tessivane.offer", -1, 0, nullptr},  // two entries share it
        {"", "", 0, 0, nullptr},
        {"", "com.tessivane.nope", 0, 9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "|" + c.productId);
        const auto* d = service.FindDefinition(c.key, c.productId, c.type, c.slot);
        EXPECT_EQ(d ? d->KeyOrEmpty() : std::string("<none>"), c.found ? c.found : "<none>");
    }
}

TEST_F(OrderRecoveryServiceTest, APaidPurchaseIsGrantedOnceInOneFlush) {
    const auto gp99 = Catalogue()[0];
    service.RecordCreatedOrder(gp99, "A1");
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    // The bag goes straight to the grant, so Resolve plays no part here and exactly 150 coins are
    // expected.
    RewardGrantData bag;
    bag.AddItem(1, 150);

    // Read after the recordings and just before the grant, so that their own writes are not
    // counted.
    const int flushes = preferences.flushCount();
    EXPECT_EQ(service.GrantPaidPurchase(bag, "tok-1", "A1"), OrderRecoveryService::GrantOutcome::Granted);
    EXPECT_EQ(preferences.flushCount(), flushes + 1) << "reward, ledger and cache removal in one flush";
    EXPECT_EQ(CoinAdapter::Coins(preferences), 150);
    EXPECT_TRUE(service.LoadStore().pendingPurchases.empty());
    EXPECT_TRUE(service.LoadStore().createdOrders.empty());
    // Token and order number are each enough to recognise the purchase, because a later answer may
    // carry just one of them.
    EXPECT_TRUE(service.IsGranted("tok-1", ""));
    EXPECT_TRUE(service.IsGranted("", "A1"));
    EXPECT_EQ(preferences.getString(GrantedPurchaseLedger::Key).find("tok-1"), std::string::npos)
        << "the ledger keeps no token in clear";

    // A second paid answer for the token or the order grants nothing and clears its cache entries.
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    EXPECT_EQ(service.GrantPaidPurchase(bag, "tok-1", "A1"),
              OrderRecoveryService::GrantOutcome::AlreadyGranted);
    service.RecordCreatedOrder(gp99, "A1");
    // With an empty token the order number alone must stop the second grant. The created order
    // recorded just before is cleared all the same, otherwise it would be asked about at every
    // start-up.
    EXPECT_EQ(service.GrantPaidPurchase(bag, "", "A1"), OrderRecoveryService::GrantOutcome::AlreadyGranted);
    EXPECT_EQ(CoinAdapter::Coins(preferences), 150);
    // One call over three grants shows that the ledger is consulted before the adapter, so a
    // repeat does not reach the player's balance at all.
    EXPECT_EQ(adapter.calls, 1);
    EXPECT_EQ(service.LoadStore(), CachedOrderStore{});

    // A reward that grants nothing writes nothing and keeps the entries.
    service.RecordPendingPurchase("A2", &gp99, Purchase("com.tessivane.gp99", "tok-2", "A2"));
    // Nothing was given to the player, so the ledger must not remember the purchase. If it did, a
    // later attempt with a proper reward would be refused as already granted.
    EXPECT_EQ(service.GrantPaidPurchase(std::nullopt, "tok-2", "A2"),
              OrderRecoveryService::GrantOutcome::NotApplied);
    EXPECT_EQ(service.LoadStore().pendingPurchases.size(), 1u);
    EXPECT_FALSE(service.IsGranted("tok-2", "A2"));
}

TEST_F(OrderRecoveryServiceTest, PromotionOfRestoredPurchases) {
    auto store = service.LoadStore();
    // The later order stands first in the list, so the test can pass only if the creation times
    // 100 and 50 decide and not the position.
    store.createdOrders.push_back({"late", "coins_2", "com.tessivane.gp499", "Consumable", 2, 0, 100, "u-1"});
    store.createdOrders.push_back({"early", "coins_2", "com.tessivane.gp499", "Consumable", 2, 0, 50, "u-1"});
    store.pendingPurchases.push_back({});
    store.pendingPurchases.back().purchaseToken = "tok-cached";
    RewardGrantData bag;
    bag.AddItem(1, 1);
    // Puts a token into the ledger without an order number, so that the promotion has a purchase
    // to skip as already granted.
    service.GrantPaidPurchase(bag, "tok-granted", "");

    // Works on the store passed in. Of the six purchases four are skipped: one already cached, one
    // already granted, one without a product id and one without a token. The last two are added,
    // which makes three pending entries with the cached one.
    const int added = service.PromoteRestoredPurchases(
        store, {Purchase("com.tessivane.gp499", "tok-cached", ""),
                Purchase("com.tessivane.gp499", "tok-granted", ""), Purchase("", "tok-noproduct", ""),
                Purchase("com.tessivane.gp499", "", "x"), Purchase("com.tessivane.gp499", "tok-new", ""),
                Purchase("com.tessivane.gp99", "tok-tagged", "B7")});
    EXPECT_EQ(added, 2);
    ASSERT_EQ(store.pendingPurchases.size(), 3u);
    const auto& oldest = store.pendingPurchases[1];
    EXPECT_EQ(oldest.orderNo, "early") << "without a tag: the oldest created order of the product";
    EXPECT_EQ(oldest.productKey, "coins_2");
    EXPECT_EQ(oldest.slotId, 2);
    // The account comes from the created order the purchase was matched with, along with its key
    // and slot.
    EXPECT_EQ(oldest.accountId, "u-1");
    const auto& tagged = store.pendingPurchases[2];
    // The tag is used as the order number even though no created order B7 exists.
    EXPECT_EQ(tagged.orderNo, "B7");
    EXPECT_EQ(tagged.productKey, "coins_1") << "no created order: the unique catalogue entry";
    EXPECT_EQ(tagged.rechargeType, 0);
}

TEST_F(OrderRecoveryServiceTest, ThreeFailedSubmitsAreOneSecondApartAndExhaust) {
    const auto gp99 = Catalogue()[0];
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    // Each attempt: the submit, then the query of its order (the server may have answered "paid" to
    // a call whose answer was lost).
    for (int i = 0; i < 6; ++i)
        client.Queue(FakeNetworkClient::Json(503, "down"));
    engine::log::LogCapture log;
    std::vector<double> sentAt;
    std::size_t seen = 0;
    service.ScheduleRetry(host, "A1", "tok-1");
    // Covers 100 frames, about 10 s, far more than three attempts need, so a fourth one would show
    // up. New requests are looked at before the next frame is stepped, so each is stamped with the
    // time of the frame that sent it.
    for (int i = 0; i < 100; ++i) {
        for (; seen < client.sent.size(); ++seen)
            if (client.sent[seen].Url.find("/recharge/submit") != std::string::npos)
                sentAt.push_back(world->time().time);
        world.frame();
    }
    ASSERT_EQ(sentAt.size(), 3u);
    // Each of the two answers (the submit's, the query's) comes a frame or two after its send, then
    // the wait of 1.0 s.
    for (int i = 1; i < 3; ++i) {
        // Two answers of one or two frames each, plus the wait, put the gap between 1.2 s and 1.6
        // s. The 1e-9 absorbs the rounding of many added steps of 0.1.
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 1.0 + 0.2 - 1e-9);
        EXPECT_LE(sentAt[i] - sentAt[i - 1], 1.0 + 0.6 + 1e-9);
    }
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "retry sequence exhausted. orderNo=A1"));
    // The entry survives the exhausted sequence with its count of attempts stored, so a later
    // retry or start-up can still finish the purchase.
    EXPECT_EQ(service.LoadStore().pendingPurchases.at(0).retryCount, 3);
    const std::vector<std::string> attempt = {"/api/v1/recharge/submit",
                                              "/api/v1/recharge/query?order_no=A1"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), attempt.begin(), attempt.end());
    EXPECT_EQ(Paths(), expected);
}

TEST_F(OrderRecoveryServiceTest, RetryStopsAtTheFirstPaidAnswerGrantedOrNot) {
    struct Case {
        const char* name;
        std::string answer;
        int coins;
        std::size_t pendingLeft;
    };
    // The second row writes the status in capitals, so it also shows that letter case does not
    // matter to a real answer.
    const Case cases[] = {
        {"granted", Paid(), 110, 0},
        // Paid but a reward that grants nothing: the attempt still ends the sequence, the entries stay.
        {"not applied", R"({"code":0,"data":{"verified":true,"status":"PAID","reward":null}})", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        // Without a catalogue entry the base reward is absent: only the server's reward counts.
        const auto product =
            c.coins ? Catalogue()[0] : Product("zz", "com.tessivane.unknown", RechargeType::Normal, 0);
        service.RecordCreatedOrder(product, "A1");
        service.RecordPendingPurchase("A1", &product, Purchase(product.ProductIdOrEmpty(), "tok-1", "A1"));
        // The first attempt uses up two failures, its submit and its query. The third answer meets
        // the submit of the second attempt, hence three requests in all and "attempt=2" in the
        // log.
        client.Queue(FakeNetworkClient::Json(503, "down"));  // the submit
        client.Queue(FakeNetworkClient::Json(503, "down"));  // the query of its order
        client.Queue(FakeNetworkClient::Json(200, c.answer));
        engine::log::LogCapture log;
        service.ScheduleRetry(host, "A1", "tok-1");
        // Long enough for a third attempt after the wait of one second, so the count of three
        // requests proves that the sequence has ended.
        world.seconds(5.0);
        EXPECT_EQ(client.sent.size(), 3u);
        EXPECT_TRUE(log.contains("retry attempt finished successfully. attempt=2 orderNo=A1"));
        EXPECT_EQ(CoinAdapter::Coins(preferences), c.coins);
        EXPECT_EQ(service.LoadStore().pendingPurchases.size(), c.pendingLeft);
    }
}

TEST_F(OrderRecoveryServiceTest, StartupRecoveryRestoresSubmitsThenQueriesWhatIsLeft) {
    const auto gp99 = Catalogue()[0];
    const auto gp499 = Catalogue()[1];
    // A1: created and bought, answer lost; A2: created only, paid on the server; A3: created only,
    // still open; R1: a purchase only the store knows, tagged with its order.
    service.RecordCreatedOrder(gp99, "A1");
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    service.RecordCreatedOrder(gp499, "A2");
    service.RecordCreatedOrder(gp499, "A3");
    HeldPurchases billing;
    // tok-1 is both in the cache and in the store's list, yet it must be submitted once; R1 has no
    // cache entry and becomes one through its tag.
    billing.held = {Purchase("com.tessivane.gp99", "tok-1", "A1"),
                    Purchase("com.tessivane.gp499", "tok-r", "R1")};
    client.Queue(FakeNetworkClient::Json(200, Paid()));             // submit A1
    // The additional member is unknown to the client and must not disturb the reading of the
    // reward.
    client.Queue(FakeNetworkClient::Json(200, Paid(R"(,"x":1)")));  // submit R1
    client.Queue(FakeNetworkClient::Json(200, Paid()));             // query A2
    client.Queue(FakeNetworkClient::Json(200, NotPaid));            // query A3
    bool completed = false;
    service.RecoverStartup(host, &billing, [&] { completed = true; });
    // Recovery runs over several frames and reports its end through the callback, so the checks
    // below must wait for it.
    ASSERT_TRUE(FrameUntil([&] { return completed; }));
    const std::vector<std::string> expected = {"/api/v1/recharge/submit", "/api/v1/recharge/submit",
                                               "/api/v1/recharge/query?order_no=A2",
                                               "/api/v1/recharge/query?order_no=A3"};
    EXPECT_EQ(Paths(), expected) << "A1 was completed in the pending pass and is not queried";
    EXPECT_EQ(billing.restores, 1);
    // One grant each for A1, R1 and A2, at 110 coins; A3 is not paid and adds nothing.
    EXPECT_EQ(CoinAdapter::Coins(preferences), 3 * 110);
    const auto store = service.LoadStore();
    EXPECT_TRUE(store.pendingPurchases.empty());
    ASSERT_EQ(store.createdOrders.size(), 1u);
    EXPECT_EQ(store.createdOrders[0].orderNo, "A3");
    // The first two came from submits of pending purchases, the last from the query of a created
    // order, in the order in which they were granted.
    const std::vector<std::string> reasons = {"recovered_submit_reward", "recovered_submit_reward",
                                              "recovered_created_order_reward"};
    EXPECT_EQ(saves, reasons);

    // The next start-up: the store still lists the granted purchases; nothing is granted again.
    client.sent.clear();
    // One answer is enough for this run: both listed purchases are in the ledger and are dropped
    // before any request, so just the open order A3 is asked about.
    client.Queue(FakeNetworkClient::Json(200, NotPaid));
    completed = false;
    service.RecoverStartup(host, &billing, [&] { completed = true; });
    ASSERT_TRUE(FrameUntil([&] { return completed; }));
    EXPECT_EQ(Paths(), std::vector<std::string>{"/api/v1/recharge/query?order_no=A3"});
    EXPECT_EQ(CoinAdapter::Coins(preferences), 3 * 110);
}

TEST_F(OrderRecoveryServiceTest, StartupRecoveryEdges) {
    // A pending purchase without an order number goes through recover with its stored trace id; the
    // answer's order number completes the created order of that number too.
    auto store = service.LoadStore();
    store.createdOrders.push_back({"A1", "coins_1", "com.tessivane.gp99", "Consumable", 1, 0, 10, "u-1"});
    // No account is set on this entry, and it is still processed; compare the copy below, which
    // names another account.
    CachedPendingPurchase p;
    p.productId = "com.tessivane.gp99";
    p.purchaseToken = "tok-1";
    p.clientTraceId = "trace-stored";
    store.pendingPurchases.push_back(p);
    // Made under another account: waits for it.
    CachedPendingPurchase other = p;
    // Being a copy, this entry would otherwise be handled like the first. The account "u-2" must
    // keep it from being submitted, and its created order Z9 from being queried.
    other.orderNo = "Z9";
    other.purchaseToken = "tok-other";
    other.accountId = "u-2";
    store.pendingPurchases.push_back(other);
    store.createdOrders.push_back({"Z9", "coins_1", "com.tessivane.gp99", "Consumable", 1, 0, 10, "u-2"});
    service.SaveStore(store);
    // The reward is null, so the coins checked below are the 100 of the catalogue entry alone.
    client.Queue(FakeNetworkClient::Json(
        200,
        R"({"code":0,"data":{"verified":true,"order_no":"A1","status":"paid","recovery_mode":true,"reward":null}})"));
    HeldPurchases billing;
    billing.answers = false;  // a restore that never answers is waited for a bounded time
    bool completed = false;
    service.RecoverStartup(host, &billing, [&] { completed = true; });
    // The limit of 400 frames is 40 s of world time, so the wait for the silent restore has to end
    // well before that.
    ASSERT_TRUE(FrameUntil([&] { return completed; }, 400));
    // One request covers it all: the recover answer names A1 and thereby settles the created order
    // as well, which then needs no query.
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(Paths()[0], "/api/v1/recharge/recover");
    EXPECT_NE(client.sent[0].Body.find(R"("client_trace_id":"trace-stored")"), std::string::npos);
    EXPECT_EQ(CoinAdapter::Coins(preferences), 100);
    store = service.LoadStore();
    ASSERT_EQ(store.pendingPurchases.size(), 1u);
    EXPECT_EQ(store.pendingPurchases[0].accountId, "u-2");
    ASSERT_EQ(store.createdOrders.size(), 1u);
    EXPECT_EQ(store.createdOrders[0].orderNo, "Z9");

    // Without billing, and with a host that cannot run routines, recovery still reports its end.
    completed = false;
    // An inactive object cannot run the routine, so the callback has to come from the call itself.
    // The check follows without a single frame in between.
    host->object().setActive(false);
    service.RecoverStartup(host, nullptr, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST_F(OrderRecoveryServiceTest, PurchasesNobodyWaitsForArePromotedAndSubmitted) {
    const auto gp99 = Catalogue()[0];
    service.RecordCreatedOrder(gp99, "A1");
    client.Queue(FakeNetworkClient::Json(200, Paid()));
    service.HandleUnclaimedPurchases(host, {Purchase("com.tessivane.gp99", "tok-late", "A1")});
    EXPECT_EQ(service.LoadStore().pendingPurchases.size(), 1u) << "cached at once";
    // An empty store means that the purchase and its created order were both cleared, which
    // happens after the paid answer arrives.
    ASSERT_TRUE(FrameUntil([&] { return service.LoadStore() == CachedOrderStore{}; }));
    EXPECT_EQ(CoinAdapter::Coins(preferences), 110);
    // The same purchase handed on again grants nothing.
    service.HandleUnclaimedPurchases(host, {Purchase("com.tessivane.gp99", "tok-late", "A1")});
    // Gives a wrongly started request time to be sent. The count stays at one because the ledger
    // already knows the purchase.
    world.frames(5);
    EXPECT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(CoinAdapter::Coins(preferences), 110);
}

TEST(OrderRecoveryServiceNames, PaidStatus) {
    // Letters are compared without regard to case, but the text is not trimmed: a trailing blank
    // makes it a different status.
    EXPECT_TRUE(OrderRecoveryService::IsPaidStatus("PaId"));
    EXPECT_FALSE(OrderRecoveryService::IsPaidStatus("paid "));
}

// A server that answers "paid" once per purchase token: a lost answer is learnt from the query of
// the order, and the ledger (possibly brought by the cloud copy) decides whether anything is granted.
TEST_F(OrderRecoveryServiceTest, AnAnswerNotPaidIsFollowedByTheQueryOfTheOrderAndTheLedgerDecides) {
    // Verified, but the status is not the plain "paid" that allows a grant, so the service must
    // ask about the order before it decides.
    const char* AlreadyPaid = R"({"code":0,"data":{"verified":true,"status":"already_paid","reward":null}})";
    const char* RecoverAlreadyPaid =
        R"({"code":0,"data":{"verified":true,"order_no":"A9","status":"already_paid","reward":null}})";
    struct Case {
        const char* name;
        const char* tag;  // "" sends the recover request
        bool ledgerKnows;
        std::vector<std::string> answers;
        std::vector<std::string> paths;
        int coins;
        std::size_t pendingLeft;
    };
    const std::string submit = "/api/v1/recharge/submit", recover = "/api/v1/recharge/recover";
    // Coins and remaining entries tell the outcomes apart. 110 and 0 is a fresh grant; 0 and 0 is
    // a purchase the ledger already knew, cleared without a second reward; 0 and 1 is an unpaid
    // order kept for a later try.
    const Case cases[] = {
        {"lost paid answer: the query grants it",
         "A1",
         false,
         {AlreadyPaid, Paid()},
         {submit, "/api/v1/recharge/query?order_no=A1"},
         110,
         0},
        {"granted before (the ledger came with the cloud copy)",
         "A1",
         true,
         {AlreadyPaid, Paid()},
         {submit, "/api/v1/recharge/query?order_no=A1"},
         0,
         0},
        {"the order is not paid either",
         "A1",
         false,
         {AlreadyPaid, NotPaid},
         {submit, "/api/v1/recharge/query?order_no=A1"},
         0,
         1},
        {"recover names the order to query",
         "",
         false,
         {RecoverAlreadyPaid, Paid()},
         {recover, "/api/v1/recharge/query?order_no=A9"},
         110,
         0},
        {"a first paid answer needs no query", "A1", false, {Paid()}, {submit}, 110, 0},
    };
    const auto gp99 = Catalogue()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        if (c.ledgerKnows) {
            // Written straight to the preferences and not through a grant, so the ledger knows the
            // purchase while the balance is still zero.
            GrantedPurchaseLedger known;
            known.Record("tok-1", "A1");
            GrantedPurchaseLedger::Save(preferences, known);
        }
        // The purchase itself carries no tag here. With an empty order number as well, nothing
        // could name the order, and the service has to send the recover request.
        service.RecordPendingPurchase(c.tag, &gp99, Purchase("com.tessivane.gp99", "tok-1", ""));
        for (const auto& a : c.answers)
            client.Queue(FakeNetworkClient::Json(200, a));
        const auto pending = service.FindPendingPurchase(c.tag, "tok-1");
        ASSERT_TRUE(pending);
        // Shared, because the routine fills it in during later frames, after the call has
        // returned.
        auto out = std::make_shared<OrderRecoveryService::Outcome>();
        service.SubmitOrRecoverPendingPurchase(host, *pending, out);
        ASSERT_TRUE(FrameUntil([&] { return out->done; }));
        // Success means that the purchase is settled, not that coins were given: the row with the
        // known ledger entry succeeds with 0 coins.
        EXPECT_EQ(out->success, c.pendingLeft == 0);
        EXPECT_EQ(Paths(), c.paths);
        EXPECT_EQ(CoinAdapter::Coins(preferences), c.coins);
        EXPECT_EQ(service.LoadStore().pendingPurchases.size(), c.pendingLeft);
        EXPECT_EQ(service.IsGranted("tok-1", ""), c.pendingLeft == 0);
    }
}

TEST_F(OrderRecoveryServiceTest, PurchasesLeftUnfinishedAreTriedAgainOnABackoffAndOnResume) {
    const auto gp99 = Catalogue()[0];
    service.RecordPendingPurchase("A1", &gp99, Purchase("com.tessivane.gp99", "tok-1", "A1"));
    // Enough failures for the retry sequence and the first rounds of the back-off, at two requests
    // per attempt.
    for (int i = 0; i < 40; ++i)
        client.Queue(FakeNetworkClient::Json(503, "down"));
    std::vector<double> submits;
    std::size_t seen = 0;
    // Steps the world for the given time and notes when each submit went out. `seen` lives outside
    // the lambda, so a request is not counted again in the next run. The small margin stops
    // rounding from adding one more frame.
    auto run = [&](double seconds) {
        const double until = world->time().unscaledTime + seconds;
        while (world->time().unscaledTime < until - 1e-9) {
            world.frame();
            for (; seen < client.sent.size(); ++seen)
                if (client.sent[seen].Url.find("/recharge/submit") != std::string::npos)
                    submits.push_back(world->time().unscaledTime);
        }
    };
    service.ScheduleRetry(host, "A1", "tok-1");
    run(5.0);
    ASSERT_EQ(submits.size(), 3u) << "the retry sequence";
    EXPECT_TRUE(service.IsRetryingInBackground()) << "then the back-off takes over";

    // A window of 240 s. With delays that double from 60 s, attempts fall near 60 s and 180 s, and
    // the one after would come near 420 s, so exactly two more submits are expected.
    run(OrderRecoveryService::RetryBackoffSeconds + 3 * OrderRecoveryService::RetryBackoffSeconds);
    ASSERT_EQ(submits.size(), 5u) << "after 60 s, then after 120 s more";
    EXPECT_NEAR(submits[4] - submits[3], 2 * OrderRecoveryService::RetryBackoffSeconds, 1.0);

    // Back from a pause: at once, without waiting for the back-off.
    service.RetryNow(host);
    // One second is far below any back-off delay, so the sixth submit can come only from RetryNow.
    run(1.0);
    ASSERT_EQ(submits.size(), 6u);

    // The delay never grows past its bound.
    run(5 * OrderRecoveryService::RetryBackoffMaxSeconds);
    for (std::size_t i = 7; i < submits.size(); ++i)
        EXPECT_LE(submits[i] - submits[i - 1], OrderRecoveryService::RetryBackoffMaxSeconds + 1.0);

    // Once the server answers "paid", the purchase is granted and the retries stop.
    client.replies.clear();
    client.Queue(FakeNetworkClient::Json(200, Paid()));
    service.RetryNow(host);
    run(2.0);
    EXPECT_EQ(CoinAdapter::Coins(preferences), 110);
    EXPECT_TRUE(service.LoadStore().pendingPurchases.empty());
    EXPECT_FALSE(service.IsRetryingInBackground());
    const std::size_t sent = client.sent.size();
    // Two of the longest delays pass without a request, so no retry was left scheduled behind the
    // finished purchase.
    run(2 * OrderRecoveryService::RetryBackoffMaxSeconds);
    EXPECT_EQ(client.sent.size(), sent);
}

}  // namespace
}  // namespace online
