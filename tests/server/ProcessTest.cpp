// The real quillory-server executable: graceful stop, a crash between the store's answer and the
// commit, two processes on one PostgreSQL, and the gift-code commands.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "ChildProcess.h"
#include "Crypto.h"
#include "PgCluster.h"
#include "ServerHarness.h"
#include "support/SecretsUsed.h"

using namespace servertest;
using nlohmann::json;

namespace {

/// Development services in this process; game servers as child processes on one database.
class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        devservices::DevOptions options;
        options.port = 0;
        options.dataFolder = (dir.path() / "dev").string();
        options.webClientId = kClientId;
        // The keys go into the data folder before DevServices is built on it. Port 0 gives a free
        // port, so baseUrl() is used only after start().
        seedDevKeys(options.dataFolder);
        dev = std::make_unique<devservices::DevServices>(options, clock);
        dev->start();
        // This is the default. A test that wants PostgreSQL replaces it before it calls
        // writeConfig or the prepare methods, since they read the member when they are called.
        database = "sqlite:" + (dir.path() / "server.db").string();
    }
    void TearDown() override {
        dev->stop();
        // The servers' log joins the test's output, which the secrets scan of the run reads.
        std::ifstream log(dir.path() / "server.log");
        // The file is missing when a test never called startServer; the stream then tests false
        // and nothing is printed.
        if (log)
            std::cout << "--- server log ---\n" << log.rdbuf() << "--- end of server log ---\n";
    }

    std::string writeConfig(const std::string& name, const std::string& fault = "") {
        // Listening on port 0 lets two servers start from one file without a clash; each test asks
        // waitListening() for the real port. An empty fault is the normal case.
        const json config = {{"listen", "127.0.0.1:0"},
                             {"threads", 4},
                             {"db", database},
                             {"db_pool", 8},
                             {"apps", {{kAppId, kAppSecret}}},
                             {"identity",
                              {{"issuers", {dev->baseUrl() + "/idp"}},
                               {"audience", kClientId},
                               {"jwks_url", dev->baseUrl() + "/idp/jwks"}}},
                             {"store",
                              {{"base_url", dev->baseUrl() + "/store/api/v1"},
                               {"service_account_file", dev->serviceAccountFile()}}},
                             {"fault_point", fault}};
        const auto path = dir.path() / name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before a child process reads it.
        std::ofstream(path) << config.dump(2);
        return path.string();
    }
    std::unique_ptr<ChildProcess> startServer(const std::string& configFile) {
        auto child = std::make_unique<ChildProcess>(QUILLORY_SERVER_EXE,
                                                    std::vector<std::string>{"--config", configFile, "--dev"},
                                                    (dir.path() / "server.log").string());
        return child;
    }

    /// An account with a session, written straight into the shared database; the account's id.
    std::string prepareSession() {
        auto storage = server::openStorage(database, 1);
        // Creates the tables when no server has opened this database yet, so a session can be
        // prepared before the first server starts.
        storage->migrate();
        bool created = false;
        const auto account = storage->ensureAccount("subject-p", "P", clock.now(), created);
        session = server::randomToken(32);
        // The database gets the hash of the token, while the session member keeps the token itself
        // for the Authorization header. The session ends 3600 seconds from now.
        storage->createSession(server::sha256Hex(session), account.id, clock.now(), clock.now() + 3600);
        engine::testing::recordSecretUsed(session);
        return account.id;
    }

    /// An account with a session and an order, written straight into the shared database.
    void prepareOrder(const std::string& product) {
        const std::string accountId = prepareSession();
        // The same number goes into the order row and into the store purchase as its account,
        // which ties the two together. The purchase token from the store's answer is what submit()
        // sends later.
        orderNo = "o-" + server::randomToken(12);
        server::openStorage(database, 1)->createOrder({orderNo, accountId, product, "created", clock.now()});
        const auto response = server::httpRequest(
            "POST", dev->baseUrl() + "/store/purchases", {},
            json{{"product_id", product}, {"account", orderNo}, {"outcome", "approve"}}.dump(),
            std::chrono::seconds(5));
        purchaseToken = json::parse(response.body)["purchase"]["purchase_token"];
        engine::testing::recordSecretUsed(purchaseToken);
    }

    /// A signed call with the session, as the game makes it.
    server::HttpClientResponse signedCall(unsigned short port, const std::string& method,
                                          const std::string& path, const json& body = nullptr) const {
        const std::string timestamp = std::to_string(clock.now());
        // The sign is the MD5 of app id, timestamp and secret, joined in this order with nothing
        // between them. The timestamp must be the very string sent in X-Timestamp, so it is
        // computed once.
        const std::string sign = server::md5Hex(std::string(kAppId) + timestamp + kAppSecret);
        engine::testing::recordSecretUsed(kAppSecret);
        engine::testing::recordSecretUsed(sign);
        // A null body is sent as empty text, because dump() would turn it into the word null.
        return server::httpRequest(method, "http://127.0.0.1:" + std::to_string(port) + path,
                                   {{"X-App-Id", kAppId},
                                    {"X-Timestamp", timestamp},
                                    {"X-Sign", sign},
                                    {"Content-Type", "application/json"},
                                    {"Authorization", "Bearer " + session}},
                                   body.is_null() ? "" : body.dump(), std::chrono::seconds(10));
    }

    server::HttpClientResponse submit(unsigned short port) const {
        // The product is fixed here, so prepareOrder must have been called with the same one.
        // Repeated calls send the same order and purchase token, which is what the pay-once tests
        // rely on.
        return signedCall(port, "POST", "/api/v1/recharge/submit",
                          json{{"order_no", orderNo},
                               {"product_id", "com.tessivane.gp99"},
                               {"purchase_token", purchaseToken},
                               {"order_id", "GPA"}});
    }

    // Counts in the database itself through a connection of its own, so it also works while no
    // server is running.
    std::int64_t ledgerRows() const { return server::openStorage(database, 1)->countLedger(); }

    server::SystemClock clock;
    // Declared before dev and so destroyed after it, since the data folder of the development
    // services lies inside.
    TempDir dir;
    std::unique_ptr<devservices::DevServices> dev;
    std::string database;
    std::string session;
    std::string orderNo;
    std::string purchaseToken;
};

TEST_F(ProcessTest, SigtermStopsTheServerCleanly) {
    auto server = startServer(writeConfig("server.json"));
    const auto port = server->waitListening();
    ASSERT_NE(port, 0);
    EXPECT_EQ(server::httpRequest("GET", "http://127.0.0.1:" + std::to_string(port) + "/healthz", {}, "",
                                  std::chrono::seconds(5))
                  .status,
              200);
    server->signal(SIGTERM);
    const int status = server->wait();
    // The WIFEXITED and WEXITSTATUS macros need a real wait status, so -1 is ruled out first.
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProcessTest, AServerKilledBetweenTheStoreAnswerAndTheCommitPaysOnceAfterRestart) {
    prepareOrder("com.tessivane.gp99");
    {
        // The fault point makes this server die by SIGKILL during the submit, so no handler or
        // destructor of its own can tidy up or finish the payment.
        auto doomed = startServer(writeConfig("crash.json", "after_store_verify"));
        const auto port = doomed->waitListening();
        ASSERT_NE(port, 0);
        const auto lost = submit(port);
        EXPECT_EQ(lost.status, 0);  // the answer never came
        const int status = doomed->wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }
    // No row yet: the process died before the commit. Without this check, the single row at the
    // end could not be credited to the second server.
    EXPECT_EQ(ledgerRows(), 0);
    auto server = startServer(writeConfig("server.json"));
    const auto port = server->waitListening();
    ASSERT_NE(port, 0);
    // The retry sends the same order and token to a server without the fault. The first call has
    // to complete the payment, and the second has to recognise it and add no row.
    const auto first = json::parse(submit(port).body);
    const auto second = json::parse(submit(port).body);
    EXPECT_EQ(first["data"]["status"], "paid");
    EXPECT_EQ(second["data"]["status"], "already_paid");
    EXPECT_EQ(ledgerRows(), 1);
}

TEST_F(ProcessTest, TwoHundredConcurrentSubmitsOverTwoServersOnOnePostgresPayOnce) {
    auto& cluster = PgCluster::shared();
    ASSERT_TRUE(cluster.running()) << cluster.error();
    // Must come before prepareOrder and writeConfig, so that the order and both servers end up in
    // the same database.
    database = cluster.createDatabase();
    prepareOrder("com.tessivane.gp99");
    const auto config = writeConfig("pg.json");
    auto one = startServer(config);
    auto two = startServer(config);
    const unsigned short ports[2] = {one->waitListening(), two->waitListening()};
    ASSERT_NE(ports[0], 0);
    ASSERT_NE(ports[1], 0);
    std::atomic<int> paid{0}, alreadyPaid{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 200; ++i) {
        threads.emplace_back([&, i] {
            // Even and odd calls go to different servers, 100 each, so a lock held inside one
            // process would not be enough to pass.
            const auto response = submit(ports[i % 2]);
            // Parsing without exceptions gives a discarded value for a broken or empty body, and
            // is_object() below is then false. An exception leaving a thread would end the whole
            // test process.
            const auto body = json::parse(response.body, nullptr, false);
            const bool answered = response.status == 200 && body.is_object() && body["code"] == 0;
            if (answered && body["data"]["status"] == "paid") {
                ++paid;
                EXPECT_EQ(body["data"]["reward"]["product_id"], "com.tessivane.gp99");
            } else if (answered && body["data"]["status"] == "already_paid") {
                ++alreadyPaid;
            } else {
                ++other;
                ADD_FAILURE() << "not paid: " << response.status << " " << response.body;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // One "paid" per purchase token, whichever server and call win.
    EXPECT_EQ(paid.load(), 1);
    // All 200 calls are accounted for: 1 paid, 199 already paid and none that failed.
    EXPECT_EQ(alreadyPaid.load(), 199);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(ledgerRows(), 1);
    // Asks each server on its own, so the one that did not make the payment must know of it as
    // well.
    EXPECT_EQ(json::parse(submit(ports[0]).body)["data"]["status"], "already_paid");
    EXPECT_EQ(json::parse(submit(ports[1]).body)["data"]["status"], "already_paid");
}

TEST_F(ProcessTest, GiftCodesAreManagedFromTheCommandLine) {
    std::string out;
    // No server has touched this database, so the command has to prepare the tables itself.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"codes", "add", "spring", "--reward", R"({"coins":100})", "--max-uses", "3", "--db",
                          database},
                         out),
              0)
        << out;
    out.clear();
    // The same code in capitals is a duplicate: codes are compared without regard to case, and the
    // list further down shows the name as SPRING. Exit status 1 stands for a refused request,
    // while the malformed reward below gives 2.
    EXPECT_EQ(
        runProgram(QUILLORY_SERVER_EXE, {"codes", "add", "SPRING", "--reward", "{}", "--db", database}, out),
        1);
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"codes", "add", "BAD", "--reward", "not json", "--db", database}, out),
              2);
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"codes", "disable", "spring", "--db", database}, out), 0);
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"codes", "list", "--db", database}, out), 0);
    EXPECT_NE(out.find("SPRING\tuses=0/3\texpires=never\tdisabled\treward={\"coins\":100}"),
              std::string::npos)
        << out;
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"codes", "disable", "NONE", "--db", database}, out), 1);
    // A reward keeps its members in the order they were written, not sorted by name.
    out.clear();
    // Sorting by name would give "1", "coins", "tools", so this input tells kept order from sorted
    // order.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"codes", "add", "MIXED", "--reward", R"({"tools":{"3":1},"coins":50,"1":2})",
                          "--db", database},
                         out),
              0)
        << out;
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"codes", "list", "--db", database}, out), 0);
    EXPECT_NE(out.find(R"(reward={"tools":{"3":1},"coins":50,"1":2})"), std::string::npos) << out;
}

TEST_F(ProcessTest, TheServerRefusesToStartWithoutItsSecretsOrOnPlainHttpOffLoopback) {
    std::string out;
    // Each case also checks a word of the message, because status 1 alone would not show which of
    // the rules stopped the server.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"--db", database}, out), 1);
    EXPECT_NE(out.find("no app id and secret"), std::string::npos) << out;
    out.clear();
    // Here --dev permits the plain-http service addresses, so the listen address is the one thing
    // left to refuse.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"--config", writeConfig("s.json"), "--dev", "--listen", "0.0.0.0:0"}, out),
              1);
    EXPECT_NE(out.find("loopback"), std::string::npos) << out;
    out.clear();
    // Without --dev the development services' plain-http addresses are not trusted.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"--config", writeConfig("s.json")}, out), 1);
    EXPECT_NE(out.find("https"), std::string::npos) << out;
}

TEST_F(ProcessTest, HelpGoesToStandardOutputAndNamesBothDatabaseForms) {
    for (const char* program : {QUILLORY_SERVER_EXE, QUILLORY_DEVSERVICES_EXE}) {
        SCOPED_TRACE(program);
        for (const char* flag : {"--help", "-h"}) {
            std::string out, errors;
            EXPECT_EQ(runProgram(program, {flag}, out, errors), 0);
            // rfind with position 0 tests whether the text starts with "usage: ".
            EXPECT_EQ(out.rfind("usage: ", 0), 0u) << out;
            EXPECT_NE(out.find("postgresql://"), std::string::npos) << out;
            EXPECT_NE(out.find("sqlite:"), std::string::npos) << out;
            EXPECT_EQ(errors, "");
        }
    }
    std::string out, errors;
    // A wrong command prints the usage to the error stream and leaves standard output empty, so a
    // script that reads the output does not take it for a result.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"no-such-command"}, out, errors), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors.rfind("usage: ", 0), 0u) << errors;
}

// Saves from several clients, each of its own key with a rising counter, until the server is killed:
// every save it acknowledged is in the database afterwards (or a later one of the same client).
TEST_F(ProcessTest, EveryAcknowledgedSaveSurvivesAKill) {
    for (const std::string backend : {"sqlite", "postgresql"}) {
        SCOPED_TRACE(backend);
        if (backend == "postgresql") {
            auto& cluster = PgCluster::shared();
            ASSERT_TRUE(cluster.running()) << cluster.error();
            database = cluster.createDatabase();
        }
        // Runs once for each backend, after database is set, because the account and session must
        // exist in the database this server will use. It also replaces the session of the round
        // before.
        const std::string accountId = prepareSession();
        auto doomed = startServer(writeConfig(backend + ".json"));
        const unsigned short port = doomed->waitListening();
        ASSERT_NE(port, 0);
        constexpr int kClients = 16;
        // Sized once, since atomics cannot be moved. Each client writes its own slot, and 0 means
        // that none of its saves was acknowledged.
        std::vector<std::atomic<int>> acknowledged(kClients);
        std::atomic<int> total{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                for (int i = 1; i <= 5000; ++i) {
                    const auto response =
                        signedCall(port, "POST", "/api/v1/gamedata/save",
                                   {{"key", "client" + std::to_string(c)}, {"value", std::to_string(i)}});
                    const auto body = json::parse(response.body, nullptr, false);
                    if (response.status != 200 || !body.is_object() || body["code"] != 0) {
                        return;  // the server is gone
                    }
                    // Noted after the good answer has arrived, so the slot never runs ahead of
                    // what the server confirmed.
                    acknowledged[static_cast<std::size_t>(c)] = i;
                    ++total;
                }
            });
        }
        // Waits for 600 of the 80000 possible saves (16 clients with 5000 each), so the clients
        // are still sending when the kill lands. The spin limit gives up after 30 seconds or a
        // little more.
        for (int spin = 0; spin < 30000 && total < 600; ++spin) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // bounded: until enough saves are in
        }
        doomed->signal(SIGKILL);
        // The clients end by themselves once a call fails. The slots are final after the join, and
        // only then compared with the database.
        for (auto& client : clients) {
            client.join();
        }
        const int status = doomed->wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_GE(total.load(), 600);
        auto storage = server::openStorage(database, 1);
        for (int c = 0; c < kClients; ++c) {
            SCOPED_TRACE(c);
            const int acked = acknowledged[static_cast<std::size_t>(c)];
            const auto stored = storage->loadGameData(accountId, "client" + std::to_string(c));
            ASSERT_EQ(stored.has_value(), acked > 0);
            if (stored) {
                // At least, not equal: the kill can fall between a commit and its answer. A client
                // that saw 41 confirmed may find 42 stored, but 40 would be a lost save.
                EXPECT_GE(std::stoi(stored->value), acked);
            }
        }
    }
}

TEST_F(ProcessTest, TheRedeemLimitHoldsAcrossTwoServersOnOnePostgres) {
    auto& cluster = PgCluster::shared();
    ASSERT_TRUE(cluster.running()) << cluster.error();
    database = cluster.createDatabase();
    prepareSession();
    const auto config = writeConfig("pg.json");
    auto one = startServer(config);
    auto two = startServer(config);
    const unsigned short ports[2] = {one->waitListening(), two->waitListening()};
    ASSERT_NE(ports[0], 0);
    ASSERT_NE(ports[1], 0);
    // The window is the server's real minute: a round that straddles two minutes is run again.
    for (int round = 0; round < 3; ++round) {
        const std::int64_t minute = clock.now() / 60;
        int allowed = 0;
        int limited = 0;
        // Each server gets 10 of the 20 calls, so two separate counters would let all of them
        // through. A limit kept in the shared database stops half.
        for (int i = 0; i < 20; ++i) {
            const auto response =
                signedCall(ports[i % 2], "POST", "/api/v1/redeem", {{"code", "GUESS" + std::to_string(i)}});
            const int code = json::parse(response.body).value("code", -1);
            // An allowed call still fails, because the guessed code does not exist; kCodeUnknown
            // therefore means the limiter let it pass. An answer without a code counts as -1 and
            // adds to neither sum.
            allowed += code == server::codes::kCodeUnknown;
            limited += code == server::codes::kRateLimited;
        }
        // The division gives the same number for a whole clock minute: seconds 1140 to 1199 give
        // 19 and 1200 gives 20. The counts are judged only if both ends of the round fall in one
        // minute.
        if (clock.now() / 60 != minute) {
            continue;
        }
        EXPECT_EQ(allowed, 10);  // the default of 10 a minute, for both servers together
        EXPECT_EQ(limited, 10);
        return;
    }
    FAIL() << "three rounds straddled a minute";
}

}  // namespace
