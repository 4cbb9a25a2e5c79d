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
        seedDevKeys(options.dataFolder);
        dev = std::make_unique<devservices::DevServices>(options, clock);
        dev->start();
        database = "sqlite:" + (dir.path() / "server.db").string();
    }
    void TearDown() override {
        dev->stop();
        // The servers' log joins the test's output, which the secrets scan of the run reads.
        std::ifstream log(dir.path() / "server.log");
        if (log)
            std::cout << "--- server log ---\n" << log.rdbuf() << "--- end of server log ---\n";
    }

    std::string writeConfig(const std::string& name, const std::string& fault = "") {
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
        std::ofstream(path) << config.dump(2);
        return path.string();
    }
    std::unique_ptr<ChildProcess> startServer(const std::string& configFile) {
        auto child = std::make_unique<ChildProcess>(QUILLORY_SERVER_EXE,
                                                    std::vector<std::string>{"--config", configFile, "--dev"},
                                                    (dir.path() / "server.log").string());
        return child;
    }

    /// An account with a session and an order, written straight into the shared database.
    void prepareOrder(const std::string& product) {
        auto storage = server::openStorage(database, 1);
        storage->migrate();
        bool created = false;
        const auto account = storage->ensureAccount("subject-p", "P", clock.now(), created);
        session = server::randomToken(32);
        storage->createSession(server::sha256Hex(session), account.id, clock.now(), clock.now() + 3600);
        orderNo = "o-" + server::randomToken(12);
        storage->createOrder({orderNo, account.id, product, "created", clock.now()});
        const auto response = server::httpRequest(
            "POST", dev->baseUrl() + "/store/purchases", {},
            json{{"product_id", product}, {"account", orderNo}, {"outcome", "approve"}}.dump(),
            std::chrono::seconds(5));
        purchaseToken = json::parse(response.body)["purchase"]["purchase_token"];
        engine::testing::recordSecretUsed(session);
        engine::testing::recordSecretUsed(purchaseToken);
    }

    server::HttpClientResponse submit(unsigned short port) const {
        const std::string timestamp = std::to_string(clock.now());
        engine::testing::recordSecretUsed(kAppSecret);
        engine::testing::recordSecretUsed(server::md5Hex(std::string(kAppId) + timestamp + kAppSecret));
        return server::httpRequest("POST",
                                   "http://127.0.0.1:" + std::to_string(port) + "/api/v1/recharge/submit",
                                   {{"X-App-Id", kAppId},
                                    {"X-Timestamp", timestamp},
                                    {"X-Sign", server::md5Hex(std::string(kAppId) + timestamp + kAppSecret)},
                                    {"Content-Type", "application/json"},
                                    {"Authorization", "Bearer " + session}},
                                   json{{"order_no", orderNo},
                                        {"product_id", "com.tessivane.gp99"},
                                        {"purchase_token", purchaseToken},
                                        {"order_id", "GPA"}}
                                       .dump(),
                                   std::chrono::seconds(10));
    }

    std::int64_t ledgerRows() const { return server::openStorage(database, 1)->countLedger(); }

    server::SystemClock clock;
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
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProcessTest, AServerKilledBetweenTheStoreAnswerAndTheCommitPaysOnceAfterRestart) {
    prepareOrder("com.tessivane.gp99");
    {
        auto doomed = startServer(writeConfig("crash.json", "after_store_verify"));
        const auto port = doomed->waitListening();
        ASSERT_NE(port, 0);
        const auto lost = submit(port);
        EXPECT_EQ(lost.status, 0);  // the answer never came
        const int status = doomed->wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }
    EXPECT_EQ(ledgerRows(), 0);
    auto server = startServer(writeConfig("server.json"));
    const auto port = server->waitListening();
    ASSERT_NE(port, 0);
    const auto first = json::parse(submit(port).body);
    const auto second = json::parse(submit(port).body);
    EXPECT_EQ(first["data"]["status"], "paid");
    EXPECT_EQ(second["data"]["status"], "already_paid");
    EXPECT_EQ(ledgerRows(), 1);
}

TEST_F(ProcessTest, TwoHundredConcurrentSubmitsOverTwoServersOnOnePostgresPayOnce) {
    auto& cluster = PgCluster::shared();
    ASSERT_TRUE(cluster.running()) << cluster.error();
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
            const auto response = submit(ports[i % 2]);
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
    EXPECT_EQ(alreadyPaid.load(), 199);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(ledgerRows(), 1);
    EXPECT_EQ(json::parse(submit(ports[0]).body)["data"]["status"], "already_paid");
    EXPECT_EQ(json::parse(submit(ports[1]).body)["data"]["status"], "already_paid");
}

TEST_F(ProcessTest, GiftCodesAreManagedFromTheCommandLine) {
    std::string out;
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"codes", "add", "spring", "--reward", R"({"coins":100})", "--max-uses", "3", "--db",
                          database},
                         out),
              0)
        << out;
    out.clear();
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
}

TEST_F(ProcessTest, TheServerRefusesToStartWithoutItsSecretsOrOnPlainHttpOffLoopback) {
    std::string out;
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"--db", database}, out), 1);
    EXPECT_NE(out.find("no app id and secret"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE,
                         {"--config", writeConfig("s.json"), "--dev", "--listen", "0.0.0.0:0"}, out),
              1);
    EXPECT_NE(out.find("loopback"), std::string::npos) << out;
    out.clear();
    // Without --dev the development services' plain-http addresses are not trusted.
    EXPECT_EQ(runProgram(QUILLORY_SERVER_EXE, {"--config", writeConfig("s.json")}, out), 1);
    EXPECT_NE(out.find("https"), std::string::npos) << out;
}

}  // namespace
