// What the people running the server look at: liveness and readiness, the metrics a scraper reads,
// and a database that stops taking writes under a running server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "HttpClient.h"
#include "ServerHarness.h"
#include "support/SecretsUsed.h"

using namespace servertest;
using nlohmann::json;

namespace {

constexpr const char* kMetricsToken = "metrics-token-4c1f0a9e7b";

server::ServerConfig withMetrics() {
    server::ServerConfig config;
    config.metricsToken = kMetricsToken;
    return config;
}

/// The samples of a text exposition: "name{labels}" -> value; every line must be a comment or a sample.
std::map<std::string, double> parseExposition(const std::string& text) {
    // Group 1 is the whole series name with its labels and group 2 is the braces nested inside it,
    // so the value is group 3.
    static const std::regex sample(R"(^([a-z_]+(\{[^}]*\})?) (-?[0-9.e+-]+|\+Inf|NaN)$)");
    std::map<std::string, double> samples;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
            continue;
        }
        std::smatch match;
        if (!std::regex_match(line, match, sample)) {
            ADD_FAILURE() << "not a sample line: " << line;
            continue;
        }
        // stod reads "+Inf" and "NaN" as well as decimals. A series that appears twice keeps its
        // last value.
        samples[match[1]] = std::stod(match[3]);
    }
    return samples;
}

class OperationsTest : public ::testing::Test {
  protected:
    OperationsTest() { engine::testing::recordSecretUsed(kMetricsToken); }
    server::HttpClientResponse scrape(const std::string& authorization) const {
        std::map<std::string, std::string> headers;
        // An empty argument sends no Authorization header at all, which is a different case from
        // sending a wrong one.
        if (!authorization.empty()) {
            headers["Authorization"] = authorization;
        }
        return server::httpRequest("GET", harness.url("/metrics"), headers, "", std::chrono::seconds(5));
    }
    // googletest builds a new fixture object for each test, so no two tests share a harness.
    ServerHarness harness{"", withMetrics()};
};

TEST_F(OperationsTest, LivenessAndReadinessAnswerWithoutHeaderChecks) {
    const auto live = harness.raw("GET", "/healthz", {}, "");
    EXPECT_EQ(live.status, 200);
    EXPECT_EQ(live.data()["status"], "ok");
    const auto ready = harness.raw("GET", "/readyz", {}, "");
    EXPECT_EQ(ready.status, 200);
    EXPECT_EQ(ready.data()["status"], "ready");
    // The version is pinned here: a schema change that raises the reported number has to change
    // this line too.
    EXPECT_EQ(ready.data()["schema_version"], 2);
}

TEST_F(OperationsTest, TheScraperReadsRequestsLatenciesAndGauges) {
    const std::string session = harness.signIn("dev-alice");
    // These saves are the source of the exact counts of 3 below. ASSERT stops the test if one
    // fails, before those counts could mislead.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(
            harness
                .call("POST", "/api/v1/gamedata/save", {{"key", "k"}, {"value", std::to_string(i)}}, session)
                .code(),
            0);
    }
    EXPECT_EQ(harness.call("GET", "/api/v1/no/such/path?token=abc").status, 404);
    // A refused scrape gets 404, like a path that does not exist, rather than 401. Both refusals
    // stay out of the path="other" series checked below, which must read 1 for the unknown path
    // alone and not 3.
    EXPECT_EQ(scrape("").status, 404);
    EXPECT_EQ(scrape("Bearer wrong-token").status, 404);
    const auto response = scrape(std::string("Bearer ") + kMetricsToken);
    ASSERT_EQ(response.status, 200);
    const auto samples = parseExposition(response.body);
    // The label set is left open on purpose: each lookup appends either "}" or a further label
    // such as status or le, and the result must match the server's label order exactly.
    const std::string save = R"({path="/api/v1/gamedata/save")";
    EXPECT_EQ(samples.at("quillory_http_requests_total" + save + R"(,status="200"})"), 3);
    EXPECT_EQ(samples.at(R"(quillory_http_requests_total{path="other",status="404"})"),
              1);  // never the raw path
    EXPECT_EQ(samples.at("quillory_http_request_duration_seconds_count" + save + "}"), 3);
    // Each observation falls under the +Inf bound, so this bucket must equal the _count sample.
    EXPECT_EQ(samples.at("quillory_http_request_duration_seconds_bucket" + save + R"(,le="+Inf"})"), 3);
    // Buckets are cumulative: never fewer at a larger bound.
    double previous = 0;
    // The bounds must stay in ascending order, because each count is compared with the one before
    // it. at() throws if the server has no bucket with exactly this spelling of the bound.
    for (const char* bound : {"0.001", "0.01", "0.1", "1", "5"}) {
        const double count =
            samples.at("quillory_http_request_duration_seconds_bucket" + save + ",le=\"" + bound + "\"}");
        EXPECT_GE(count, previous) << bound;
        previous = count;
    }
    for (const char* gauge :
         {"quillory_work_queue_depth", "quillory_work_busy_threads", "quillory_db_pool_size",
          "quillory_db_pool_in_use", "quillory_store_completion_backlog", "quillory_http_open_connections"}) {
        EXPECT_TRUE(samples.count(gauge)) << gauge;
    }
    EXPECT_EQ(samples.at("quillory_db_pool_size"), 4);
    EXPECT_EQ(samples.at("quillory_work_queue_depth"), 0);
    // The session token was sent with the saves and must not turn up in what a scraper can read.
    EXPECT_EQ(response.body.find(session), std::string::npos);
}

/// Makes a file immutable for the scope (root on a file system that supports it), like an operator's
/// mistake or a failing volume; false when that cannot be done here.
class Immutable {
  public:
    explicit Immutable(std::string path) : path_(std::move(path)) {
        // std::system gives 0 when chattr succeeded, so set_ also tells whether this machine can
        // do it. The path is put between single quotes and must contain none itself.
        set_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~Immutable() { release(); }
    void release() {
        if (set_) {
            // set_ stays true when the flag could not be lifted, so the destructor tries again;
            // after a success a second call does nothing. A file left immutable could not be
            // deleted with its folder.
            set_ = std::system(("chattr -i '" + path_ + "'").c_str()) != 0;
        }
    }
    bool set() const { return set_; }

  private:
    std::string path_;
    bool set_ = false;
};

TEST_F(OperationsTest, ADatabaseThatRefusesWritesGivesErrorsAndNotReadyThenRecovers) {
    const std::string session = harness.signIn("dev-alice");
    auto save = [&](const std::string& value) {
        return harness.call("POST", "/api/v1/gamedata/save", {{"key", "k"}, {"value", value}}, session);
    };
    // This save provides the value to look for after the recovery, and makes sure the database has
    // been written to before its files are frozen.
    ASSERT_EQ(save("kept").code(), 0);
    // The log's index is a mapped file: a write into it once immutable would be a SIGBUS.
    const auto db = (harness.dir.path() / "server.db").string();
    Immutable frozen(db), frozenLog(db + "-wal"), frozenIndex(db + "-shm");
    // The skip returns from the test body, so the destructors lift whichever of the three flags
    // did get set.
    if (!frozen.set() || !frozenLog.set() || !frozenIndex.set()) {
        GTEST_SKIP() << "chattr +i is not possible here (needs root and ext2/3/4, xfs or btrfs)";
    }
    for (int i = 0; i < 3; ++i) {
        const auto refused = save("lost");
        EXPECT_EQ(refused.status, 500);
        EXPECT_EQ(refused.code(), server::codes::kInternal);
    }
    const auto notReady = harness.raw("GET", "/readyz", {}, "");
    EXPECT_EQ(notReady.status, 503);
    EXPECT_NE(notReady.code(), 0);
    EXPECT_EQ(harness.raw("GET", "/healthz", {}, "").status, 200);  // alive: restarting would not help
    frozen.release();
    frozenLog.release();
    frozenIndex.release();
    // With a flag still on, the recovery checks below would fail for a reason that has nothing to
    // do with the server.
    ASSERT_FALSE(frozen.set() || frozenLog.set() || frozenIndex.set());
    EXPECT_EQ(harness.raw("GET", "/readyz", {}, "").status, 200);
    const auto loaded = harness.call("GET", "/api/v1/gamedata/load?key=k", nullptr, session);
    // Reading "kept" shows that none of the three refused "lost" saves left a trace. The same
    // server and session are used, so recovery needs neither a restart nor a new sign-in.
    EXPECT_EQ(loaded.data()["value"], "kept");
    EXPECT_EQ(save("again").code(), 0);
}

}  // namespace
