#pragma once
// Asynchronous HTTP/1.1 server on Boost.Beast: one session per connection, keep-alive, limits on
// header and body size, a time-out for slow clients, TLS when a certificate is configured.
// The handler runs on one of the server's threads and may block (it talks to the database).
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
};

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
    void stop();
    /// Blocks until stop() is called from elsewhere (for example a signal handler thread).
    void wait();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    unsigned short port_ = 0;
};

}  // namespace server
