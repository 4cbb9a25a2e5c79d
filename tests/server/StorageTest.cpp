// One suite for every storage backend: SQLite always, PostgreSQL on a throwaway cluster.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Crypto.h"
#include "PgCluster.h"
#include "ServerHarness.h"
#include "Storage.h"

using namespace servertest;
using server::LedgerEntry;
using server::PayOutcome;
using server::RedeemOutcome;

namespace {

// Runs one set of checks against a database opened afresh for each test, once on SQLite and once
// on PostgreSQL, so both backends have to give the same answers. SetUp picks the address from the
// test parameter, opens a pool of eight connections and migrates it before the body runs; the
// helpers then build accounts, orders and ledger entries for it. Times are small numbers passed in
// by the test, so expiry and due times are checked exactly without waiting. Concurrent tests count
// outcomes in atomics and assert after joining.
class StorageTest : public ::testing::TestWithParam<std::string> {
  protected:
    // A fatal assertion here keeps the test body from running, so a cluster that did not start is
    // reported with its own error and not as a null storage.
    void SetUp() override {
        if (GetParam() == "postgresql") {
            auto& cluster = PgCluster::shared();
            ASSERT_TRUE(cluster.running()) << cluster.error();
            url = cluster.createDatabase();
        } else {
            url = "sqlite:" + (dir.path() / "test.db").string();
        }
        // The pool size of 8 is checked again by the probe test, and the concurrent tests start 8
        // to 24 threads on it; change them together.
        storage = server::openStorage(url, 8);
        storage->migrate();
    }

    // The subject doubles as the display name, and the created flag is dropped because callers
    // want the id alone. Asking twice for one subject gives the same account.
    std::string account(const std::string& subject) {
        bool created = false;
        return storage->ensureAccount(subject, subject, 100, created).id;
    }
    std::string order(const std::string& accountId, const std::string& product = "p1") {
        // A random number keeps several orders of one test apart, as when alice gets two orders
        // for the same product.
        const std::string orderNo = "o-" + server::randomToken(9);
        storage->createOrder({orderNo, accountId, product, "created", 100});
        return orderNo;
    }
    // Builds a ledger entry without storing it. The entry carries the hash of the token, while the
    // raw token goes to recordPayment as a separate argument. The store order id is the same in
    // all entries, so the outcomes below depend on token, order, account and product.
    LedgerEntry entry(const std::string& token, const std::string& orderNo, const std::string& accountId,
                      const std::string& product = "p1") {
        LedgerEntry e;
        e.tokenHash = server::sha256Hex(token);
        e.orderNo = orderNo;
        e.accountId = accountId;
        e.productId = product;
        e.storeOrderId = "GPA.1";
        e.reward = R"({"rewards":{}})";
        e.paidAt = 200;
        return e;
    }

    // Declared before the storage: members are destroyed in reverse order, so the database is
    // closed before its folder is removed.
    TempDir dir;
    std::string url;
    std::unique_ptr<server::Storage> storage;
};

// SetUp has already migrated, so these four simultaneous starts must find the schema in place and
// leave it at version 2 without an error.
TEST_P(StorageTest, MigrationIsVersionedAndRunsOnceWhenStartedTogether) {
    EXPECT_EQ(storage->schemaVersion(), 2);
    std::vector<std::thread> starts;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
        starts.emplace_back([&] {
            try {
                // Each thread opens its own storage with one connection, as separate server
                // processes would. The exception is caught because one that leaves a thread
                // function ends the whole test program.
                server::openStorage(url, 1)->migrate();
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (auto& t : starts) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(storage->schemaVersion(), 2);
}

// Eight threads race to create the same subject. Exactly one may be told it made the account, and
// all must get the same id back.
TEST_P(StorageTest, AccountsAreKeyedBySubjectEvenWhenCreatedConcurrently) {
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    std::vector<std::string> ids(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            bool made = false;
            // Each thread writes its own element of a vector sized beforehand, so the ids need no
            // lock.
            ids[static_cast<std::size_t>(i)] = storage->ensureAccount("subject-1", "Name", 100, made).id;
            created += made ? 1 : 0;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(created.load(), 1);
    for (const auto& id : ids) {
        EXPECT_EQ(id, ids[0]);
    }
    storage->updateAccount(ids[0], "Renamed", "ps_1", 101);
    const auto found = storage->findAccountBySubject("subject-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->displayName, "Renamed");
    EXPECT_EQ(found->consentPolicySet, "ps_1");
    EXPECT_FALSE(storage->findAccountBySubject("subject-2"));
}

TEST_P(StorageTest, SessionsExpireAndAreRevocableAndIdTokensAreSpentOnce) {
    const auto a = account("s");
    storage->createSession("h1", a, 100, 200);
    storage->createSession("h2", a, 100, 200);
    // A session that ends at 200 is still found at 199 and gone at 200: the end time itself is
    // outside. Revoking h1 must leave h2 of the same account alone, until all sessions of the
    // account are revoked.
    EXPECT_EQ(storage->findSession("h1", 199), a);
    EXPECT_FALSE(storage->findSession("h1", 200));
    storage->revokeSession("h1");
    EXPECT_FALSE(storage->findSession("h1", 150));
    EXPECT_TRUE(storage->findSession("h2", 150));
    storage->revokeAccountSessions(a);
    EXPECT_FALSE(storage->findSession("h2", 150));
    EXPECT_TRUE(storage->useIdToken("t", 500));
    EXPECT_FALSE(storage->useIdToken("t", 500));
}

// One recorded payment is followed by seven refused combinations, run in turn on the same storage.
// None of them may leave a ledger row or mark the second order paid, since that order is paid for
// real afterwards and the ledger must then hold exactly two rows.
TEST_P(StorageTest, APaymentIsRecordedOnceAndEveryOtherCombinationIsTold) {
    const auto alice = account("alice");
    const auto bob = account("bob");
    const auto first = order(alice);
    const auto second = order(alice);
    const auto bobs = order(bob);
    const auto recorded = storage->recordPayment(entry("tok", first, alice), "tok", "consume");
    ASSERT_EQ(recorded.outcome, PayOutcome::Recorded);
    EXPECT_TRUE(recorded.entry->isFirstPurchase);
    struct Case {
        const char* name;
        LedgerEntry e;
        PayOutcome outcome;
    };
    // The cases also fix which answer wins. A used token is told as TokenUsed even when the order
    // is still open, and an order that does not match the entry's account and product is NoOrder,
    // just like one that does not exist.
    const std::vector<Case> cases = {
        {"same token, same order", entry("tok", first, alice), PayOutcome::AlreadyRecorded},
        {"same token, other order", entry("tok", second, alice), PayOutcome::TokenUsed},
        {"same token, other account", entry("tok", bobs, bob), PayOutcome::TokenUsed},
        {"other token, paid order", entry("tok2", first, alice), PayOutcome::OrderPaid},
        {"order of another account", entry("tok3", bobs, alice), PayOutcome::NoOrder},
        {"order of another product", entry("tok4", second, alice, "p2"), PayOutcome::NoOrder},
        {"no such order", entry("tok5", "o-none", alice), PayOutcome::NoOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storage->recordPayment(c.e, "raw", "consume").outcome, c.outcome);
    }
    const auto again = storage->recordPayment(entry("tok6", second, alice), "tok6", "consume");
    ASSERT_EQ(again.outcome, PayOutcome::Recorded);
    // Alice has already paid through the first order, so this second payment is recorded but no
    // longer marked as her first purchase.
    EXPECT_FALSE(again.entry->isFirstPurchase);
    EXPECT_EQ(storage->countLedger(), 2);
    EXPECT_EQ(storage->findOrder(first)->status, "paid");
    // A paid order is final: a later cancel must not change its status.
    storage->setOrderStatus(first, "cancelled");
    EXPECT_EQ(storage->findOrder(first)->status, "paid");
    EXPECT_EQ(storage->findLedgerByOrder(first)->tokenHash, server::sha256Hex("tok"));
}

TEST_P(StorageTest, ConcurrentPaymentsOfOneTokenOrOneOrderRecordOnce) {
    const auto alice = account("alice");
    const auto orderNo = order(alice);
    const auto other = order(alice);
    std::atomic<int> recorded{0}, already{0}, orderPaid{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 24; ++i) {
        threads.emplace_back([&, i] {
            // Half resubmit the one token, half try their own token on the same order.
            const std::string token = i % 2 == 0 ? "shared" : "own-" + std::to_string(i);
            // Even threads send the token "shared" for orderNo, odd ones send a token of their
            // own, such as "own-3", for the other order. This puts both uniqueness rules, one
            // payment per token and one per order, under load at once.
            const auto result =
                storage->recordPayment(entry(token, i % 2 == 0 ? orderNo : other, alice), token, "consume");
            recorded += result.outcome == PayOutcome::Recorded;
            already += result.outcome == PayOutcome::AlreadyRecorded;
            orderPaid += result.outcome == PayOutcome::OrderPaid;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Of the 12 even threads one records and 11 are told AlreadyRecorded; of the 12 odd ones one
    // records and 11 find the order paid. That makes 2, 11 and 11.
    EXPECT_EQ(recorded.load(), 2);
    EXPECT_EQ(already.load(), 11);
    EXPECT_EQ(orderPaid.load(), 11);
    EXPECT_EQ(storage->countLedger(), 2);
}

// Follows one completion through its life. Paid at 200 it is due at 200; deferred to 260 it is
// hidden at 259 and back at 260 with one attempt counted. Once completed it never comes due again,
// while the ledger entry stays and is marked completed.
TEST_P(StorageTest, CompletionsAreDueDeferredAndForgetTheTokenWhenDone) {
    const auto alice = account("alice");
    storage->recordPayment(entry("tok", order(alice), alice), "raw-token", "consume");
    auto due = storage->dueCompletions(200, 10);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].purchaseToken, "raw-token");
    EXPECT_EQ(due[0].kind, "consume");
    storage->deferCompletion(due[0].tokenHash, 260);
    EXPECT_TRUE(storage->dueCompletions(259, 10).empty());
    due = storage->dueCompletions(260, 10);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].attempts, 1);
    storage->completeCompletion(due[0].tokenHash, 261);
    EXPECT_TRUE(storage->dueCompletions(100000, 10).empty());
    EXPECT_TRUE(storage->findLedgerByToken(server::sha256Hex("tok"))->completed);
}

TEST_P(StorageTest, GameDataComesBackByteForByte) {
    const auto alice = account("alice");
    const auto bob = account("bob");
    const std::vector<std::string> values = {
        R"({"coins":5,"name":"Zoë \"Q\" O'Brien; DROP TABLE game_data; --"})", "",
        "\xF0\x9F\x8E\xB2 \\u0000 ? $1", std::string(256 * 1024, 'x')};
    for (const auto& value : values) {
        storage->saveGameData(alice, "progress", value, 300);
        const auto loaded = storage->loadGameData(alice, "progress");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->value, value);
        EXPECT_EQ(loaded->updatedAt, 300);
    }
    EXPECT_FALSE(storage->loadGameData(bob, "progress"));
    EXPECT_FALSE(storage->loadGameData(alice, "other"));
}

TEST_P(StorageTest, GiftCodesKeepTheirLimitsUnderConcurrency) {
    // The 5 is the limit on uses. The code redeems at 200 although its expiry is 0, so 0 there
    // means that it does not expire.
    server::GiftCode code{"FIVE", R"({"coins":100})", 5, 0, 0, false, 100};
    ASSERT_TRUE(storage->addGiftCode(code));
    EXPECT_FALSE(storage->addGiftCode(code));
    std::atomic<int> redeemed{0}, exhausted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&, i] {
            const auto result = storage->redeemGiftCode("FIVE", "acct-" + std::to_string(i), 200);
            redeemed += result.outcome == RedeemOutcome::Redeemed;
            exhausted += result.outcome == RedeemOutcome::Exhausted;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Twelve different accounts try a code with five uses, so 5 succeed and 7 are told it is
    // exhausted.
    EXPECT_EQ(redeemed.load(), 5);
    EXPECT_EQ(exhausted.load(), 7);

    // Here the use limit is 0, which sets no limit, and the expiry is 500. One account still
    // redeems the code once, and at exactly 500 it has expired.
    storage->addGiftCode({"ONCE", R"({"saw":1})", 0, 0, 500, false, 100});
    EXPECT_EQ(storage->redeemGiftCode("ONCE", "a", 200).reward, R"({"saw":1})");
    EXPECT_EQ(storage->redeemGiftCode("ONCE", "a", 200).outcome, RedeemOutcome::AlreadyRedeemed);
    EXPECT_EQ(storage->redeemGiftCode("ONCE", "b", 500).outcome, RedeemOutcome::Expired);
    EXPECT_TRUE(storage->disableGiftCode("ONCE"));
    EXPECT_EQ(storage->redeemGiftCode("ONCE", "c", 200).outcome, RedeemOutcome::Disabled);
    EXPECT_EQ(storage->redeemGiftCode("NONE' OR '1'='1", "c", 200).outcome, RedeemOutcome::Unknown);
    EXPECT_FALSE(storage->disableGiftCode("NONE"));
    const auto listed = storage->listGiftCodes();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].code, "FIVE");
    // Refused attempts do not add to the count: after twelve tries it still reads 5.
    EXPECT_EQ(listed[0].uses, 5);
    EXPECT_TRUE(listed[1].disabled);
}

// Twelve threads share eight connections, and each saves 40 times to its own key. A thread's saves
// follow one another, so its key must end with the value 40 and the time 340.
TEST_P(StorageTest, ConcurrentSavesAllLandWithTheLastValueOfEachKey) {
    const std::string alice = account("saver");
    constexpr int kThreads = 12;
    constexpr int kSaves = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 1; i <= kSaves; ++i) {
                try {
                    storage->saveGameData(alice, "k" + std::to_string(t), std::to_string(i), 300 + i);
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        const auto stored = storage->loadGameData(alice, "k" + std::to_string(t));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->value, std::to_string(kSaves));
        EXPECT_EQ(stored->updatedAt, 300 + kSaves);
    }
}

TEST_P(StorageTest, ASaveThatFailsFailsAloneAmongTheSavesCommittedWithIt) {
    const std::string alice = account("good-saver");
    std::atomic<int> goodFailures{0};
    std::atomic<int> badSuccesses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                if (t == 0) {
                    // No such account: the foreign key refuses it, whichever transaction it is in.
                    try {
                        // StorageError is the one exception accepted here; another type would
                        // leave the thread and end the test program.
                        storage->saveGameData("u_missing", "k", "lost", 300);
                        ++badSuccesses;
                    } catch (const server::StorageError&) {
                    }
                    continue;
                }
                try {
                    storage->saveGameData(alice, "k" + std::to_string(t), std::to_string(i), 300);
                } catch (const std::exception&) {
                    ++goodFailures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(goodFailures.load(), 0);
    EXPECT_EQ(badSuccesses.load(), 0);
    // The good threads count i from 0 to 24, so the last value under k7 is 24.
    EXPECT_EQ(storage->loadGameData(alice, "k7")->value, "24");
    EXPECT_FALSE(storage->loadGameData("u_missing", "k").has_value());
}

TEST_P(StorageTest, AttemptsAreCountedPerWindowAcrossEveryServerOnTheDatabase) {
    // A second storage on the same database stands for a second server process.
    auto other = server::openStorage(url, 2);
    // The count goes 1, 2, 3 while the calls alternate between the two storages, so it has to live
    // in the database. Limit name, subject and window together form the key, and changing one of
    // them starts again at 1.
    EXPECT_EQ(storage->countAttempt("redeem", "alice", 10), 1);
    EXPECT_EQ(other->countAttempt("redeem", "alice", 10), 2);
    EXPECT_EQ(storage->countAttempt("redeem", "alice", 10), 3);
    EXPECT_EQ(other->countAttempt("redeem", "bob", 10), 1);
    EXPECT_EQ(storage->countAttempt("other-limit", "alice", 10), 1);
    EXPECT_EQ(other->countAttempt("redeem", "alice", 11), 1);  // the next minute starts again
    EXPECT_EQ(storage->countAttempt("redeem", "alice", 11), 2);
}

TEST_P(StorageTest, TheProbeWritesAndThePoolReportsItself) {
    EXPECT_NO_THROW(storage->probe());
    const auto stats = storage->poolStats();
    EXPECT_EQ(stats.size, 8);
    // The probe has to hand its connection back, or one would still be in use here.
    EXPECT_EQ(stats.inUse, 0);
    EXPECT_EQ(stats.waiting, 0);
}

// Stands outside the fixture because a server restart has no meaning for SQLite. The cluster is
// shared, so a storage open on it elsewhere during the restart would lose its connections too.
TEST(PostgresRestartTest, PooledConnectionsBrokenByARestartAreReplacedWithoutFailingCalls) {
    auto& cluster = PgCluster::shared();
    ASSERT_TRUE(cluster.running()) << cluster.error();
    auto storage = server::openStorage(cluster.createDatabase(), 4);
    storage->migrate();
    bool created = false;
    const auto alice = storage->ensureAccount("restart-subject", "A", 100, created).id;
    storage->saveGameData(alice, "k", "before", 100);
    ASSERT_TRUE(cluster.restart());
    // Every pooled connection is stale now; calls on all of them at once still answer.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads match the pool of four, and each round mixes a read, the probe and a counted
    // attempt.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                try {
                    if (storage->loadGameData(alice, "k")->value != "before") {
                        ++failures;
                    }
                    storage->probe();
                    storage->countAttempt("redeem", alice, 5);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_NO_THROW(storage->saveGameData(alice, "k", "after", 101));
    EXPECT_EQ(storage->loadGameData(alice, "k")->value, "after");
    // The bound is 1 and not 4, since timing decides how many of the connections the threads use.
    EXPECT_GE(storage->poolStats().reconnects, 1u);
}

// The strings serve twice: SetUp compares them, and they become the test name suffix, which allows
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

}  // namespace
