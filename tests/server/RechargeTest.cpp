// Orders, store verification and the exactly-once ledger: every purchase token pays one order of
// one account once and is answered "paid" once; a lost answer is recovered by querying the order;
// the store is completed afterwards.
#include <gtest/gtest.h>

#include "Crypto.h"
#include "Products.h"
#include "ServerHarness.h"

using namespace servertest;
using nlohmann::json;

namespace {

// This is the default product of submit() and recover(). The tests expect it to be worth 1680 base
// coins, so changing the id means changing that number too.
constexpr const char* kProduct = "com.tessivane.gp999";

// GoogleTest builds a new fixture for each test, so each has its own harness. The ledger counts
// below are absolute numbers and depend on starting from an empty ledger.
class RechargeTest : public ::testing::Test {
  protected:
    // signIn() reports a failure as an empty string. The fatal assertions here keep the test body
    // from running with a session that does not exist, which would otherwise show up as confusing
    // 401 answers.
    void SetUp() override {
        alice = harness.signIn("dev-alice");
        bob = harness.signIn("dev-bob");
        ASSERT_FALSE(alice.empty());
        ASSERT_FALSE(bob.empty());
    }
    // The store's order_id is the same fixed text for all purchases, so the tests tell purchases
    // apart by token and order number alone.
    Reply submit(const std::string& session, const std::string& orderNo, const std::string& token,
                 const std::string& product = kProduct) {
        return harness.call(
            "POST", "/api/v1/recharge/submit",
            {{"order_no", orderNo}, {"product_id", product}, {"purchase_token", token}, {"order_id", "GPA"}},
            session);
    }
    // No order number is sent here, unlike in submit(). The server has to work out the order from
    // the purchase itself and names it in the answer's order_no.
    Reply recover(const std::string& session, const std::string& token,
                  const std::string& product = kProduct) {
        return harness.call("POST", "/api/v1/recharge/recover",
                            {{"product_id", product},
                             {"purchase_token", token},
                             {"order_id", "GPA"},
                             {"client_trace_id", "trace-1"}},
                            session);
    }
    // The order number is escaped because the metacharacter test passes quotes, percent signs and
    // question marks through here. The null body makes call() send an empty one.
    Reply query(const std::string& session, const std::string& orderNo) {
        return harness.call("GET", "/api/v1/recharge/query?order_no=" + server::urlEscape(orderNo), nullptr,
                            session);
    }
    ServerHarness harness;
    // These two hold session tokens, not account names. They are passed as the session argument of
    // the calls.
    std::string alice;
    std::string bob;
};

TEST_F(RechargeTest, CreateGivesAnUnguessableOrderForKnownProductsOnly) {
    const auto first = harness.createOrder(alice, kProduct);
    const auto second = harness.createOrder(alice, kProduct);
    // createOrder() returns an empty string on a refusal, so the length check also proves that the
    // order was made.
    EXPECT_EQ(first.size(), 33u);
    EXPECT_NE(first, second);
    const auto unknown =
        harness.call("POST", "/api/v1/recharge/create", {{"product_id", "com.other.gp1"}}, alice);
    EXPECT_EQ(unknown.code(), server::codes::kUnknownProduct);
}

TEST_F(RechargeTest, APurchasedTokenIsAnsweredPaidOnceAndItsOrderQueriedAsPaid) {
    const auto order = harness.createOrder(alice, kProduct);
    // buy() tags the store purchase with the order number. Without that tag submit() would be
    // refused with kPurchaseNotForOrder.
    const auto token = harness.buy(kProduct, order);
    const auto paid = submit(alice, order, token);
    // This one is fatal because the checks below read fields of the answer's data, which is null
    // when a submit is refused.
    ASSERT_EQ(paid.code(), 0) << paid.message();
    EXPECT_EQ(paid.data()["status"], "paid");
    EXPECT_TRUE(paid.data()["verified"].get<bool>());
    EXPECT_TRUE(paid.data()["is_first_purchase"].get<bool>());
    // The client adds the product's base coins itself, so the reward names none to grant again.
    EXPECT_EQ(paid.data()["reward"]["base_coins"], 1680);
    EXPECT_TRUE(paid.data()["reward"]["rewards"].empty());
    EXPECT_FALSE(paid.data()["reward"].contains("coins"));

    // Asking again (a lost answer, a reinstall while the store still lists it) never says "paid".
    for (int i = 0; i < 2; ++i) {
        const auto again = submit(alice, order, token);
        EXPECT_EQ(again.code(), 0);
        EXPECT_EQ(again.data()["status"], "already_paid");
        EXPECT_TRUE(again.data()["verified"].get<bool>());
        // The repeated answer has a null reward, not an empty one, so a client cannot mistake it
        // for something to grant.
        EXPECT_TRUE(again.data()["reward"].is_null());
    }
    // Three submits have been answered by now, one "paid" and two "already_paid", and they share a
    // single ledger entry.
    EXPECT_EQ(harness.storage->countLedger(), 1);

    // The order itself stays paid: that is where a lost answer is learnt.
    for (int i = 0; i < 2; ++i) {
        const auto queried = query(alice, order);
        EXPECT_EQ(queried.data()["status"], "paid");
        // The query must give back the same reward as the first answer, since a client that lost
        // that answer has nothing else to learn it from.
        EXPECT_EQ(queried.data()["reward"], paid.data()["reward"]);
    }
}

// What a product grants is the server's own built-in table: whatever coins, rewards, slot or price
// a client puts beside the product id in its calls, the payment records the table's base coins and
// nothing on top, and each product records its own.
TEST_F(RechargeTest, ThePaymentRecordsTheServersOwnProductWhateverTheClientClaims) {
    // The claims use several spellings and nestings of the same ideas, so that a server reading
    // one of them would show up in the reward below.
    const json claims = {{"base_coins", 999999},  {"BaseCoins", 999999},
                         {"coins", 5000},         {"reward", {{"rewards", {{"1", 5000}}}}},
                         {"rewards", {{"2", 9}}}, {"SlotId", 9},
                         {"price_micros", 1},     {"ProductKind", "NonConsumable"}};
    // Two products with different amounts, 150 and 1680, are needed: a server that paid a fixed
    // amount or mixed up the products would fail one of the rounds.
    for (const auto& [product, coins] : {std::pair{"com.tessivane.gp99", 150}, std::pair{kProduct, 1680}}) {
        SCOPED_TRACE(product);
        // The claims are copied first and the real product id is set on top, so the request is
        // valid apart from the extra fields.
        json create = claims;
        create["product_id"] = product;
        const auto created = harness.call("POST", "/api/v1/recharge/create", create, alice);
        ASSERT_EQ(created.code(), 0) << created.message();
        const std::string order = created.data()["order_no"];
        json body = claims;
        // update() adds the four genuine fields beside the claims. None of the names collide, so
        // all the false values still reach the server.
        body.update({{"order_no", order},
                     {"product_id", product},
                     {"purchase_token", harness.buy(product, order)},
                     {"order_id", "GPA"}});
        const auto paid = harness.call("POST", "/api/v1/recharge/submit", body, alice);
        ASSERT_EQ(paid.code(), 0) << paid.message();
        EXPECT_EQ(paid.data()["status"], "paid");
        // The whole reward object is compared, so an additional field such as "coins" would fail
        // the test just as a wrong amount would.
        EXPECT_EQ(paid.data()["reward"],
                  nlohmann::ordered_json({{"product_id", product},
                                          {"base_coins", coins},
                                          {"rewards", nlohmann::ordered_json::object()}}));
        // This ties the literal amounts above to the server's table. The product must be in the
        // table, because the result of the lookup is dereferenced without a test.
        EXPECT_EQ(paid.data()["reward"]["base_coins"], server::findProduct(product)->baseCoins);
    }
}

// One payment is made first, then a list of submits that each break a rule is run against it.
// Since none may succeed, the ledger must still hold one entry at the end.
TEST_F(RechargeTest, EveryOtherUseOfATokenOrOrderIsRefused) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    ASSERT_EQ(submit(alice, order, token).code(), 0);
    const auto otherOrder = harness.createOrder(alice, kProduct);
    const auto bobOrder = harness.createOrder(bob, kProduct);
    // This second purchase carries the tag of the order that is already paid, so the tag cannot be
    // what gets it refused.
    const auto secondToken = harness.buy("com.tessivane.gp99", order);
    struct Case {
        const char* name;
        std::string session, order, token, product;
        int code;
    };
    // Some cases break two rules at once and so fix the order of the checks. The used token sent
    // with gp99 for a gp999 order expects kProductMismatch, not kTokenUsed, so the order's product
    // is compared before the token's history. Likewise another account's order is kOrderNotFound
    // even though the token is used, the same answer as for an order that does not exist. The last
    // case has both a wrong product and a wrong tag, and the product decides.
    const std::vector<Case> cases = {
        {"same token, another order", alice, otherOrder, token, kProduct, server::codes::kTokenUsed},
        {"same token, another account", bob, bobOrder, token, kProduct, server::codes::kTokenUsed},
        {"another account's order", bob, order, token, kProduct, server::codes::kOrderNotFound},
        {"unknown order", alice, "o-none", token, kProduct, server::codes::kOrderNotFound},
        {"product differs from the order", alice, otherOrder, token, "com.tessivane.gp99",
         server::codes::kProductMismatch},
        {"paid order, another token", alice, order, secondToken, kProduct,
         server::codes::kOrderPaidOtherwise},
        {"token the store does not know", alice, otherOrder, "forged-token", kProduct,
         server::codes::kPurchaseNotFound},
        {"token tagged for another order", alice, otherOrder, harness.buy("com.tessivane.gp499", order),
         "com.tessivane.gp499", server::codes::kProductMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = submit(c.session, c.order, c.token, c.product);
        // A refusal by the payment rules travels as HTTP 200 with a non-zero code in the envelope,
        // so the status alone does not tell a client whether it was paid.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.code(), c.code) << reply.message();
        EXPECT_TRUE(reply.body["data"].is_null());
    }
    EXPECT_EQ(harness.storage->countLedger(), 1);
}

// Both orders belong to the same account and name the same product, which leaves the tag as the
// one difference that can cause the refusal.
TEST_F(RechargeTest, ThePurchaseMustCarryTheOrderAsItsAccountTag) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto other = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, other);
    EXPECT_EQ(submit(alice, order, token).code(), server::codes::kPurchaseNotForOrder);
    // The refused attempt must not use up the token: it still pays the order it was bought for.
    EXPECT_EQ(submit(alice, other, token).code(), 0);
}

TEST_F(RechargeTest, PendingThenApprovedPaysOnceApproved) {
    const auto order = harness.createOrder(alice, kProduct);
    // The third argument makes the development store record the purchase as pending, in place of
    // the default outcome.
    const auto token = harness.buy(kProduct, order, "pending");
    const auto pending = submit(alice, order, token);
    ASSERT_EQ(pending.code(), 0);
    EXPECT_EQ(pending.data()["status"], "pending");
    // A pending purchase is answered with code 0, so a client has to look at the status. The null
    // reward means there is nothing to grant yet.
    EXPECT_TRUE(pending.data()["reward"].is_null());
    EXPECT_EQ(query(alice, order).data()["status"], "pending");
    // The approval is made directly at the development store, and the game server is not told. It
    // finds out when the same token is submitted again.
    server::httpRequest("POST", harness.dev->baseUrl() + "/store/purchases/" + token + "/approve", {}, "",
                        std::chrono::seconds(5));
    // The earlier pending answer must not have claimed the token in the ledger, or this submit
    // would say "already_paid" and the reward would never be granted.
    EXPECT_EQ(submit(alice, order, token).data()["status"], "paid");
}

TEST_F(RechargeTest, ACancelledPurchaseIsNotPaid) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    // The purchase is cancelled before its first submit, so the server meets it in that state and
    // has no payment to undo.
    server::httpRequest("POST", harness.dev->baseUrl() + "/store/purchases/" + token + "/cancel", {}, "",
                        std::chrono::seconds(5));
    const auto reply = submit(alice, order, token);
    ASSERT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data()["status"], "cancelled");
    const auto queried = query(alice, order);
    EXPECT_EQ(queried.data()["status"], "cancelled");
    // A cancelled order is final, so the client is told to stop trying. Compare a newly created
    // order, for which can_retry is true.
    EXPECT_FALSE(queried.data()["can_retry"].get<bool>());
    EXPECT_EQ(harness.storage->countLedger(), 0);
}

TEST_F(RechargeTest, AStoreOutageIsABusinessErrorAndTheNextTryPays) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    // One failure is ordered, and only after the purchase was made, so that it meets the
    // verification in the next submit.
    server::httpRequest("POST", harness.dev->baseUrl() + "/store/fail-next", {}, R"({"count":1})",
                        std::chrono::seconds(5));
    // One failure is enough to get this answer, so a submit does not hide a store error by trying
    // again itself. The retry is left to the client.
    EXPECT_EQ(submit(alice, order, token).code(), server::codes::kStoreUnavailable);
    EXPECT_EQ(submit(alice, order, token).data()["status"], "paid");
}

// Three situations are covered in turn: a purchase tagged with the caller's own order, one without
// a tag, and one tagged with somebody else's order.
TEST_F(RechargeTest, RecoverFindsTheTaggedOrderOrMakesOne) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    const auto recovered = recover(alice, token);
    ASSERT_EQ(recovered.code(), 0) << recovered.message();
    // The request named no order, so this number can only have come from the tag on the purchase.
    EXPECT_EQ(recovered.data()["order_no"], order);
    EXPECT_EQ(recovered.data()["status"], "paid");
    EXPECT_TRUE(recovered.data()["recovery_mode"].get<bool>());
    const auto again = recover(alice, token);
    EXPECT_EQ(again.data()["status"], "already_paid");
    EXPECT_EQ(again.data()["order_no"], order);
    EXPECT_TRUE(again.data()["reward"].is_null());
    // recover() and submit() must share one ledger. A token paid through the first is
    // "already_paid" for the second, otherwise a client using both would be granted the coins
    // twice.
    EXPECT_EQ(submit(alice, order, token).data()["status"], "already_paid");
    EXPECT_EQ(query(alice, order).data()["status"], "paid");
    EXPECT_EQ(recover(bob, token).code(), server::codes::kTokenUsed);

    // An empty order number leaves the purchase without a usable tag, so the server has to create
    // an order for whoever recovers it.
    const auto untagged = harness.buy("com.tessivane.gp99", "");
    const auto made = recover(bob, untagged, "com.tessivane.gp99");
    ASSERT_EQ(made.code(), 0) << made.message();
    EXPECT_EQ(made.data()["status"], "paid");
    EXPECT_EQ(query(bob, made.data()["order_no"].get<std::string>()).data()["status"], "paid");
    // The new order belongs to bob's account, which recovered the purchase. For alice it does not
    // exist.
    EXPECT_EQ(query(alice, made.data()["order_no"].get<std::string>()).code(), server::codes::kOrderNotFound);

    const auto bobsOrder = harness.createOrder(bob, "com.tessivane.gp499");
    // This token is unpaid, so kTokenUsed does not apply. The tag leads to bob's order, and that
    // alone refuses alice.
    EXPECT_EQ(recover(alice, harness.buy("com.tessivane.gp499", bobsOrder), "com.tessivane.gp499").code(),
              server::codes::kPurchaseNotForOrder);
    // Two payments are expected: alice's tagged purchase and bob's untagged one. The repeats and
    // the two refusals add nothing.
    EXPECT_EQ(harness.storage->countLedger(), 2);
}

TEST_F(RechargeTest, QueryReportsOwnOrdersOnly) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto created = query(alice, order);
    ASSERT_EQ(created.code(), 0);
    const auto& data = created.data();
    std::vector<std::string> keys;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // The reply is parsed as ordered JSON, which keeps the keys as they were sent. The
        // comparison below therefore fixes their order as well as their names.
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"verified", "status", "is_first_purchase", "grant_status",
                                              "acknowledgement_state", "consumption_state", "can_retry",
                                              "reward"}));
    EXPECT_EQ(data["status"], "created");
    EXPECT_TRUE(data["can_retry"].get<bool>());
    // Somebody else's order and an order number that never existed get the same code, so the
    // answer does not reveal which orders exist.
    EXPECT_EQ(query(bob, order).code(), server::codes::kOrderNotFound);
    EXPECT_EQ(query(alice, "nothing").code(), server::codes::kOrderNotFound);
}

TEST_F(RechargeTest, PaidPurchasesAreConsumedWithTheStoreUntilItConfirms) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    // A count of 0 asks for no failures, so the submit that follows must go through.
    server::httpRequest("POST", harness.dev->baseUrl() + "/store/fail-next", {}, R"({"count":0})",
                        std::chrono::seconds(5));
    ASSERT_EQ(submit(alice, order, token).data()["status"], "paid");
    // The failure is ordered after the payment, so it strikes the consume call and not the
    // verification.
    server::httpRequest("POST", harness.dev->baseUrl() + "/store/fail-next", {}, R"({"count":1})",
                        std::chrono::seconds(5));
    EXPECT_EQ(harness.game->completions().runOnce(), 0);  // the store is down: deferred
    EXPECT_EQ(harness.game->completions().runOnce(), 0);  // not due yet
    // Time passes only on the harness clock. Five seconds are enough to make the deferred
    // completion due, and the next run reports the one it finished.
    harness.clock.advance(5);
    EXPECT_EQ(harness.game->completions().runOnce(), 1);
    EXPECT_EQ(harness.dev->consumeCalls(), 1);
    harness.clock.advance(3600);
    // Even an hour later nothing is left to do: a confirmed completion must leave the queue, or
    // the store would be called again and again.
    EXPECT_EQ(harness.game->completions().runOnce(), 0);
    const auto queried = query(alice, order);
    EXPECT_EQ(queried.data()["consumption_state"], 1);
    // Consumed in the store, the held-purchases list is empty and the same product can be bought again.
    const auto held = server::httpRequest("GET", harness.dev->baseUrl() + "/store/purchases?account=", {}, "",
                                          std::chrono::seconds(5));
    EXPECT_TRUE(json::parse(held.body)["purchases"].empty());
    // The ledger answers for a token even when the store no longer lists the purchase as held, so
    // consuming it does not open the way to a second payment.
    EXPECT_EQ(submit(alice, order, token).data()["status"], "already_paid");
    EXPECT_EQ(query(alice, order).data()["status"], "paid");
}

TEST_F(RechargeTest, ConcurrentSubmitsOfOneTokenPayOnce) {
    const auto order = harness.createOrder(alice, kProduct);
    const auto token = harness.buy(kProduct, order);
    std::vector<std::thread> threads;
    // The counters are atomic because 16 threads update them. The threads only count, and the
    // expectations run on the main thread after the joins.
    std::atomic<int> paid{0};
    std::atomic<int> alreadyPaid{0};
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&] {
            const auto reply = submit(alice, order, token);
            if (reply.code() == 0 && reply.data()["status"] == "paid") {
                ++paid;
            } else if (reply.code() == 0 && reply.data()["status"] == "already_paid") {
                ++alreadyPaid;
            }
        });
    }
    // All threads must be joined before the counters are read, and before the locals they hold by
    // reference go out of scope.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(paid.load(), 1);  // one "paid" per token, whoever wins
    // 1 and 15 add up to all 16 threads, so no loser of the race may receive an error or a pending
    // answer either.
    EXPECT_EQ(alreadyPaid.load(), 15);
    EXPECT_EQ(harness.storage->countLedger(), 1);
    // The race must also leave one completion in the queue, not one per request, or the purchase
    // would be consumed repeatedly.
    EXPECT_EQ(harness.storage->dueCompletions(harness.clock.now(), 10).size(), 1u);
}

TEST_F(RechargeTest, MetacharactersInEveryFieldAreJustText) {
    // The list mixes quotes, a statement separator, an escaped zero byte and the parameter markers
    // of SQL, each of which would matter if a field were pasted into a statement.
    const std::vector<std::string> nasty = {"' OR '1'='1", "x'; DROP TABLE ledger; --", "\"", "%00\\", "?",
                                            "$1"};
    for (const auto& text : nasty) {
        SCOPED_TRACE(text);
        EXPECT_EQ(harness.call("POST", "/api/v1/recharge/create", {{"product_id", text}}, alice).code(),
                  server::codes::kUnknownProduct);
        // The same text stands for order, token and product. The order is looked up first, so its
        // code is the one returned.
        EXPECT_EQ(submit(alice, text, text, text).code(), server::codes::kOrderNotFound);
        // recover() has no order to look up, so here the unknown product is what gets refused.
        EXPECT_EQ(recover(alice, text, text).code(), server::codes::kUnknownProduct);
        EXPECT_EQ(query(alice, text).code(), server::codes::kOrderNotFound);
    }
    EXPECT_EQ(harness.storage->countLedger(), 0);
    // After the text with DROP TABLE has passed through all four calls, an ordinary order can
    // still be created.
    EXPECT_FALSE(harness.createOrder(alice, kProduct).empty());
}

}  // namespace
