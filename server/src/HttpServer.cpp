#include "HttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

#include "WorkQueue.h"

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Lets the registry hold plain and TLS sessions alike, since Session is a template on its stream
// type.
class SessionBase {
  public:
    virtual ~SessionBase() = default;
    virtual void closeIfIdle() = 0;
};

}  // namespace

struct HttpServer::Impl {
    HttpServerOptions options;
    HttpHandler handler;
    // The session registry outlives the io_context: destroying the context destroys the handlers it
    // still holds, and the sessions they own take themselves out of the registry as they go.
    std::mutex sessionsMutex;
    std::set<std::weak_ptr<SessionBase>, std::owner_less<std::weak_ptr<SessionBase>>> sessions;
    asio::io_context ioc;
    std::unique_ptr<asio::ssl::context> tls;
    tcp::acceptor acceptor{ioc};
    std::vector<std::thread> threads;
    std::unique_ptr<WorkQueue> work;
    std::atomic<bool> started{false};
    std::atomic<bool> stopping{false};
    std::mutex joinMutex;  // one joiner at a time
    std::thread joiner;    // joins the threads when the stop came from one of them
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopDone = false;

    bool onOwnThread() const {
        const auto self = std::this_thread::get_id();
        return std::any_of(threads.begin(), threads.end(),
                           [&](const std::thread& t) { return t.get_id() == self; }) ||
               (work && work->onWorker());
    }
    void beginStop();
    void joinAll();

    void accept();
    void track(const std::shared_ptr<SessionBase>& session) {
        std::lock_guard lock(sessionsMutex);
        sessions.insert(session);
    }
    void untrack(const std::weak_ptr<SessionBase>& session) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(session);
    }
};

namespace {

// The text goes into the JSON unescaped, so pass only strings without quotes, backslashes or
// control characters. Status 413 with "body too large" gives code 413 and that message. Keep-alive
// is off because after a failed parse the start of the next request is unknown.
HttpResponse plainError(http::status status, unsigned version, const std::string& text) {
    HttpResponse response{status, version};
    response.set(http::field::content_type, "application/json");
    response.body() = R"({"code":)" + std::to_string(static_cast<int>(status)) + R"(,"message":")" + text +
                      R"(","data":null})";
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
  public:
    Session(HttpServer::Impl& server, Stream stream) : server_(server), stream_(std::move(stream)) {}

    void run() {
        // Cannot move into the constructor: shared_from_this works only once a shared_ptr owns the
        // object.
        server_.track(this->shared_from_this());
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            beast::get_lowest_layer(stream_).expires_after(server_.options.readTimeout);
            stream_.async_handshake(
                asio::ssl::stream_base::server,
                beast::bind_front_handler(&Session::onHandshake, this->shared_from_this()));
        } else {
            readNext(server_.options.readTimeout);
        }
    }

    void closeIfIdle() override {
        // Posted to the connection's own executor, because stop() calls this from another thread
        // while idle_ and the stream belong to the session's handlers. The cancelled read ends in
        // onRead with operation_aborted, which closes the connection.
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->idle_) {
                beast::get_lowest_layer(self->stream_).cancel();
            }
        });
    }

    // weak_from_this is already expired here but still names the same owner, which is enough for
    // the erase. This takes sessionsMutex, so the last reference to a session must not be dropped
    // while that mutex is held.
    ~Session() override { server_.untrack(this->weak_from_this()); }

  private:
    void onHandshake(beast::error_code ec) {
        if (ec) {
            // Nothing else is pending, so returning drops the last reference, and the destructor
            // closes the socket.
            return;
        }
        readNext(server_.options.readTimeout);
    }

    void readNext(std::chrono::milliseconds timeout) {
        // Catches sessions that stop() could not cancel: those still in the handshake, busy with a
        // request, or accepted after its snapshot.
        if (server_.stopping) {
            close();
            return;
        }
        // A parser serves one message only, so each request gets a new one. buffer_ is kept, as it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.headerLimit));
        parser_->body_limit(server_.options.bodyLimit);
        // Stays true for the whole read, so stop() also cuts off a request that has only partly
        // arrived.
        idle_ = true;
        // One deadline for the whole request: a client that trickles bytes is cut off all the same.
        beast::get_lowest_layer(stream_).expires_after(timeout);
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, this->shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        idle_ = false;
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == beast::error::timeout) {
            close();
            return;
        }
        if (ec == http::error::header_limit) {
            respond(plainError(http::status::request_header_fields_too_large, 11, "headers too large"));
            return;
        }
        if (ec == http::error::body_limit) {
            respond(plainError(http::status::payload_too_large, 11, "body too large"));
            return;
        }
        if (ec) {
            respond(plainError(http::status::bad_request, 11, "malformed request"));
            return;
        }
        auto request = std::make_shared<HttpRequest>(parser_->release());
        if (!server_.work || (server_.options.runInline && server_.options.runInline(*request))) {
            finish(*request, handle(*request));
            return;
        }
        // The guard keeps the network threads running while the answer is being made elsewhere.
        auto task = [self = this->shared_from_this(), request,
                     guard = asio::make_work_guard(server_.ioc)]() mutable {
            auto response = std::make_shared<HttpResponse>(self->handle(*request));
            asio::post(self->stream_.get_executor(),
                       [self, request, response] { self->finish(*request, std::move(*response)); });
            guard.reset();
        };
        if (!server_.work->tryPost(std::move(task))) {
            auto busy = plainError(http::status::service_unavailable, request->version(), "server busy");
            busy.set(http::field::retry_after, "1");
            busy.keep_alive(request->keep_alive());
            finish(*request, std::move(busy));
        }
    }

    HttpResponse handle(const HttpRequest& request) {
        try {
            return server_.handler(request);
        } catch (const std::exception&) {
            return plainError(http::status::internal_server_error, request.version(), "internal error");
        }
    }

    void finish(const HttpRequest& request, HttpResponse response) {
        response.version(request.version());
        response.keep_alive(request.keep_alive() && response.keep_alive() && !server_.stopping);
        response.prepare_payload();
        respond(std::move(response));
    }

    void respond(HttpResponse response) {
        // async_write reads from the message until it completes, so the message lives in a member
        // and is released in onWrite.
        response_ = std::make_shared<HttpResponse>(std::move(response));
        // The read's deadline kept running while the handler worked; without a new one a slow
        // handler would leave the write little or no time.
        beast::get_lowest_layer(stream_).expires_after(server_.options.readTimeout);
        http::async_write(
            stream_, *response_,
            beast::bind_front_handler(&Session::onWrite, this->shared_from_this(), response_->keep_alive()));
    }

    void onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        response_.reset();
        if (ec || !keepAlive) {
            close();
            return;
        }
        // The wait and the request share this one deadline: with the default 30 seconds, a request
        // that starts after 25 has 5 left to arrive.
        readNext(server_.options.idleTimeout);
    }

    void close() {
        beast::error_code ignored;
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
            beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
        } else {
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        beast::get_lowest_layer(stream_).close();
    }

    HttpServer::Impl& server_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<HttpResponse> response_;
    bool idle_ = false;
};

}  // namespace

void HttpServer::Impl::accept() {
    // Each connection gets its own strand, so its completion handlers do not overlap although
    // several threads run the context.
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // A failed accept, for example when descriptors run out, must not end the loop; only a
            // closing acceptor does.
            if (!stopping && ec != asio::error::operation_aborted) {
                accept();
            }
            return;
        }
        // The result is ignored: a connection without this option still works.
        socket.set_option(tcp::no_delay(true), ec);
        if (tls) {
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls))
                ->run();
        } else {
            std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)))->run();
        }
        accept();
    });
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    auto& o = impl_->options;
    const auto address = asio::ip::make_address(o.address);
    if (!o.tlsCertificateFile.empty()) {
        impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        impl_->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                asio::ssl::context::no_tlsv1_1);
        impl_->tls->use_certificate_chain_file(o.tlsCertificateFile);
        impl_->tls->use_private_key_file(o.tlsPrivateKeyFile, asio::ssl::context::pem);
    } else if (!address.is_loopback()) {
        throw std::runtime_error("plain HTTP is only served on loopback; configure a TLS certificate");
    }
    tcp::endpoint endpoint(address, o.port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
    port_ = impl_->acceptor.local_endpoint().port();
    impl_->accept();
    if (o.workers > 0) {
        impl_->work = std::make_unique<WorkQueue>(o.workers, o.queueLimit);
    }
    impl_->started = true;
    for (int i = 0; i < std::max(1, o.threads); ++i) {
        impl_->threads.emplace_back([this] { impl_->ioc.run(); });
    }
}

const WorkQueue* HttpServer::work() const {
    return impl_->work.get();
}

std::size_t HttpServer::openConnections() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) {
        return;
    }
    asio::post(ioc, [this] {
        beast::error_code ignored;
        acceptor.close(ignored);
    });
    std::vector<std::shared_ptr<SessionBase>> live;
    {
        std::lock_guard lock(sessionsMutex);
        for (const auto& weak : sessions) {
            if (auto session = weak.lock()) {
                live.push_back(session);
            }
        }
    }
    for (const auto& session : live) {
        session->closeIfIdle();
    }
}

void HttpServer::Impl::joinAll() {
    std::lock_guard lock(joinMutex);
    for (auto& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    // The network threads are gone, so nothing new reaches the pool; what it holds still answers
    // into sockets that are closing, and then its workers end.
    if (work) {
        work->stop();
    }
    {
        std::lock_guard done(stopMutex);
        stopDone = true;
    }
    stopped.notify_all();
}

void HttpServer::stop() {
    if (!impl_ || !impl_->started) {
        return;
    }
    impl_->beginStop();
    if (impl_->onOwnThread()) {
        // A thread cannot join itself: a thread of our own joins them all once this one returns.
        std::lock_guard lock(impl_->stopMutex);
        if (!impl_->joiner.joinable() && !impl_->stopDone) {
            impl_->joiner = std::thread([impl = impl_.get()] { impl->joinAll(); });
        }
        return;
    }
    impl_->joinAll();
    std::thread joiner;
    {
        std::lock_guard lock(impl_->stopMutex);
        joiner = std::move(impl_->joiner);
    }
    if (joiner.joinable()) {
        joiner.join();
    }
}

void HttpServer::wait() {
    std::unique_lock lock(impl_->stopMutex);
    // The predicate lets a caller that arrives after stop() has finished return immediately.
    impl_->stopped.wait(lock, [this] { return impl_->stopDone; });
}

}  // namespace server
