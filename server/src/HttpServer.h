#pragma once
// Asynchronous HTTP/1.1 server on Boost.Beast: one session per connection, keep-alive, limits on
// header and body size, a time-out for slow clients, TLS when a certificate is configured.
// With workers configured the handler runs on a bounded pool of its own, off the network threads,
// so it may block (it talks to the database); a full queue answers 503 at once. Requests the
// `runInline` test picks (cheap ones such as liveness) run on the network thread that read them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 0;  // 0: any free port
    int threads = 2;
    std::size_t headerLimit = 8 * 1024;
    std::size_t bodyLimit = 256 * 1024;
    std::chrono::milliseconds readTimeout{10000};  // whole request, from its first byte or the idle start
    std::chrono::milliseconds idleTimeout{30000};  // keep-alive connection waiting for the next request
    std::string tlsCertificateFile;                // PEM chain; TLS is on when set
    std::string tlsPrivateKeyFile;
    int workers = 0;               // 0: the handler runs on the network threads
    std::size_t queueLimit = 256;  // requests waiting for a worker before the server answers 503
    std::function<bool(const HttpRequest&)> runInline;
};

class WorkQueue;

class HttpServer {
  public:
    HttpServer(HttpServerOptions options, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds and starts the threads; throws std::runtime_error when it cannot listen.
    void start();
    unsigned short port() const { return port_; }
    /// Stops accepting, lets requests in flight finish and answer, closes idle connections, joins.
    /// From one of the server's own threads (a handler) it starts the stop and returns at once; the
    /// threads are joined by a thread of its own, and wait() returns once they are.
    void stop();
    /// Blocks until stop() is called from elsewhere (for example a signal handler thread).
    void wait();

    /// The handler pool, or null when the handler runs on the network threads.
    const WorkQueue* work() const;
    /// Connections open now, and requests answered 503 because the queue was full.
    std::size_t openConnections() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    unsigned short port_ = 0;
};

}  // namespace server
