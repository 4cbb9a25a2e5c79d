/*
 * Builds the server's parts from the settings in dependency order, starts them and stops them.
 * start() opens and migrates the storage, loads the legal documents, checks the product table,
 * sets up the identity keys and the store client, builds the game server and puts the HTTP server
 * in front of it. The completion worker starts last, once the server is listening. stop() ends
 * HTTP first, then the worker.
 */
#include "ServerApp.h"

#include <spdlog/spdlog.h>

#include "Products.h"
#include "WorkQueue.h"

namespace server {

namespace {

/// Stands in when no store is configured: every lookup is "unavailable", so nothing is ever paid.
class NoStore final : public StoreVerifier {
  public:
    StoreLookup getPurchase(const std::string&, const std::string&) override { return {}; }
    bool consume(const std::string&, const std::string&) override { return false; }
    bool acknowledge(const std::string&, const std::string&) override { return false; }
};

}  // namespace

// The lambdas keep references, so http, storage and completions must outlive the last render of
// these metrics. They are called at each render, outside the Metrics lock.
void addServerGauges(Metrics& metrics, const HttpServer& http, Storage& storage,
                     const CompletionWorker& completions) {
    metrics.addGauge("quillory_http_open_connections", "Client connections open now.",
                     [&http] { return static_cast<double>(http.openConnections()); });
    // Null without a handler pool; the queue gauges are then left out instead of reading 0.
    if (const auto* work = http.work()) {
        metrics.addGauge("quillory_work_queue_depth", "Requests waiting for a handler thread.",
                         [work] { return static_cast<double>(work->waiting()); });
        metrics.addGauge("quillory_work_queue_limit", "Waiting requests beyond which the server answers 503.",
                         [work] { return static_cast<double>(work->limit()); });
        metrics.addGauge("quillory_work_busy_threads", "Handler threads working on a request now.",
                         [work] { return static_cast<double>(work->busy()); });
        metrics.addGauge("quillory_work_refused", "Requests answered 503 because the queue was full.",
                         [work] { return static_cast<double>(work->refused()); });
    }
    // Each gauge takes its own poolStats() snapshot, so the figures in one render may come from
    // slightly different moments.
    metrics.addGauge("quillory_db_pool_size", "Database connections in the pool.",
                     [&storage] { return static_cast<double>(storage.poolStats().size); });
    metrics.addGauge("quillory_db_pool_in_use", "Database connections lent out now.",
                     [&storage] { return static_cast<double>(storage.poolStats().inUse); });
    metrics.addGauge("quillory_db_pool_waiting", "Callers waiting for a database connection.",
                     [&storage] { return static_cast<double>(storage.poolStats().waiting); });
    metrics.addGauge("quillory_db_reconnects", "Broken database connections replaced.",
                     [&storage] { return static_cast<double>(storage.poolStats().reconnects); });
    metrics.addGauge("quillory_store_completion_backlog",
                     "Paid purchases whose completion with the store is not yet confirmed.",
                     [&completions] { return static_cast<double>(completions.backlog()); });
}

ServerApp::ServerApp(ServerConfig config) : config_(std::move(config)) {}

ServerApp::~ServerApp() {
    stop();
}

// Gives up at the first step that fails. Parts built before it stay in their members until the
// object is destroyed.
bool ServerApp::start(std::string& error) {
    try {
        storage_ = openStorage(config_.database, config_.databasePool);
        storage_->migrate();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!legal_.load(config_.legalFolder, config_.legalDefaultLocale, error)) {
        return false;
    }
    try {
        // Called only for its exception: a built-in table that cannot be read stops the start
        // instead of the first product lookup.
        rechargeProducts();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // When both are set, the key file wins over the URL.
    keys_ = std::make_unique<JwksCache>(config_.jwksFile.empty() ? JwksCache::urlLoader(config_.jwksUrl)
                                                                 : JwksCache::fileLoader(config_.jwksFile),
                                        clock_);
    if (!config_.storeBaseUrl.empty()) {
        ServiceAccount account;
        // A configured store with an unusable account file stops the start; it does not fall back
        // to NoStore.
        if (!loadServiceAccount(config_.storeServiceAccountFile, account, error)) {
            return false;
        }
        store_ = std::make_unique<StoreApiClient>(config_.storeBaseUrl, std::move(account), clock_,
                                                  std::chrono::milliseconds(config_.storeTimeoutMs));
    } else {
        spdlog::warn("no store configured: purchases cannot be verified");
        store_ = std::make_unique<NoStore>();
    }
    game_ = std::make_unique<GameServer>(config_, *storage_, *store_, *keys_, legal_, clock_);
    HttpServerOptions options;
    options.address = config_.listenAddress;
    options.port = config_.listenPort;
    options.threads = config_.threads;
    options.headerLimit = config_.headerLimitBytes;
    options.bodyLimit = config_.bodyLimitBytes;
    options.readTimeout = std::chrono::milliseconds(config_.readTimeoutMs);
    options.idleTimeout = std::chrono::milliseconds(config_.idleTimeoutMs);
    options.tlsCertificateFile = config_.tlsCertificateFile;
    options.tlsPrivateKeyFile = config_.tlsPrivateKeyFile;
    options.workers = config_.workers;
    options.queueLimit = config_.queueLimit;
    options.runInline = &GameServer::answersWithoutDatabase;
    // The lambda captures this and calls game_, so game_ must be built before http_ and destroyed
    // after it; the order of the members in the class ensures the second.
    http_ = std::make_unique<HttpServer>(
        options, [this](const HttpRequest& request) { return game_->handle(request); });
    try {
        http_->start();
    } catch (const std::exception& e) {
        error = std::string("cannot listen: ") + e.what();
        return false;
    }
    addServerGauges(game_->metrics(), *http_, *storage_, game_->completions());
    game_->completions().start();
    // The port is asked from http_ because the configured one may be 0, meaning any free port.
    spdlog::info("quillory-server listening on {}:{} ({}), policy set {}", config_.listenAddress,
                 http_->port(), config_.tlsCertificateFile.empty() ? "http" : "https",
                 legal_.policySetId().empty() ? "-" : legal_.policySetId());
    return true;
}

unsigned short ServerApp::port() const {
    return http_ ? http_->port() : 0;
}

void ServerApp::stop() {
    // Requests in flight can still reach the game server, so HTTP ends before the worker. The null
    // checks cover a start that failed early, and the destructor calls this again after an
    // explicit stop().
    if (http_) {
        http_->stop();
    }
    if (game_) {
        game_->completions().stop();
    }
}

void ServerApp::wait() {
    if (http_) {
        http_->wait();
    }
}

}  // namespace server
