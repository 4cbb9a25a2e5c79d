#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for transport tests: it listens on a free port, answers each
// request from a handler on a thread of its own (one connection at a time per thread), optionally
// over TLS, and can misbehave on purpose (never answer, cut a body, close at once). Every socket
// wait is bounded; the destructor stops it and joins its threads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace online::testing {

struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header by name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

struct LoopbackReply {
    std::string raw;           // the bytes to send, as they are
    bool neverAnswer = false;  // hold the connection open, silent, until the server stops
    static LoopbackReply Http(int status, std::string body, std::string contentType = "application/json",
                              std::vector<std::pair<std::string, std::string>> headers = {});
};

struct TlsFiles {
    std::string certificatePem;  // file paths
    std::string keyPem;
};

class LoopbackServer {
  public:
    using Handler = std::function<LoopbackReply(const RecordedRequest&)>;

    explicit LoopbackServer(Handler handler, std::optional<TlsFiles> tls = std::nullopt);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" or, with TLS, "https://<host>:<port>".
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    std::vector<RecordedRequest> requests() const;
    int connections() const { return connections_.load(); }

    // A port on which nothing listens (bound, then closed).
    static std::uint16_t UnusedPort();

  private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    SSL_CTX* tls_ = nullptr;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace online::testing
