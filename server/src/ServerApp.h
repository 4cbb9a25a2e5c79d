#pragma once
// Wires a running server from its settings: storage (migrated), legal documents, identity keys,
// the store client, the HTTP front and the completion worker.
#include <memory>
#include <string>

#include "Config.h"
#include "GameServer.h"

namespace server {

/// The gauges of a running server: connections, the handler pool, the database pool, the store
/// completion backlog.
void addServerGauges(Metrics& metrics, const HttpServer& http, Storage& storage,
                     const CompletionWorker& completions);

class ServerApp {
  public:
    explicit ServerApp(ServerConfig config);
    ~ServerApp();
    bool start(std::string& error);
    unsigned short port() const;
    /// Graceful: no new connections, requests in flight answered, then the worker stops.
    void stop();
    void wait();

  private:
    ServerConfig config_;
    SystemClock clock_;
    std::unique_ptr<Storage> storage_;
    LegalLibrary legal_;
    std::unique_ptr<JwksCache> keys_;
    std::unique_ptr<StoreVerifier> store_;
    std::unique_ptr<GameServer> game_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace server
