// The HTTP front's limits: oversize headers and bodies, slow clients, keep-alive, graceful stop.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <future>
#include <thread>

#include "HttpClient.h"
#include "HttpServer.h"
#include "WorkQueue.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

// Runs an HttpServer with small limits and short time-outs, so that each limit can be hit quickly.
// Tests may still change options, but only before start(), which passes them to the server it
// constructs.
class HttpLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        options.headerLimit = 2048;
        options.bodyLimit = 4096;
        options.readTimeout = std::chrono::milliseconds(300);
        options.idleTimeout = std::chrono::milliseconds(300);
    }
    // Without a handler of its own, a test gets one that counts its calls and answers with the
    // body size, such as "ok:4096". The count shows which requests got past the limits.
    void start(server::HttpHandler handler = nullptr) {
        if (!handler) {
            handler = [this](const server::HttpRequest& request) {
                ++handled;
                server::HttpResponse response{http::status::ok, request.version()};
                response.body() = "ok:" + std::to_string(request.body().size());
                return response;
            };
        }
        server = std::make_unique<server::HttpServer>(options, handler);
        server->start();
    }
    // Needs start() first, as the port is known only from the running server.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()) + "/x"; }

    /// Sends raw bytes and reads until the server closes, bounded by `limit`.
    std::string exchangeRaw(const std::string& bytes,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        asio::io_context ioc;
        tcp::socket socket(ioc);
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->port()));
        asio::write(socket, asio::buffer(bytes));
        // A receive time-out bounds every read, so a server that never closes fails the test quickly.
        const timeval timeout{static_cast<time_t>(limit.count() / 1000),
                              static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string received;
        for (;;) {
            char buffer[4096];
            boost::system::error_code ec;
            const auto n = socket.read_some(asio::buffer(buffer), ec);
            // Any error ends the loop, including the normal close by the server, and whatever
            // arrived until then is returned.
            if (ec) {
                break;
            }
            received.append(buffer, n);
        }
        return received;
    }

    server::HttpServerOptions options;
    std::unique_ptr<server::HttpServer> server;
    // Atomic because the handler increments it on the server's threads while the test reads it on
    // its own.
    std::atomic<int> handled{0};
};

TEST_F(HttpLimitsTest, OversizeHeadersAndBodiesAreRefusedWithoutReachingTheHandler) {
    start();
    // The 4096-byte filler alone is twice the header limit of 2048, and the 8192-byte body below
    // twice the body limit of 4096.
    const auto bigHeader = server::httpRequest("GET", url(), {{"X-Filler", std::string(4096, 'a')}}, "",
                                               std::chrono::seconds(3));
    EXPECT_EQ(bigHeader.status, 431);
    const auto bigBody =
        server::httpRequest("POST", url(), {}, std::string(8192, 'b'), std::chrono::seconds(3));
    EXPECT_EQ(bigBody.status, 413);
    // Exactly at the limit is still accepted.
    const auto fits = server::httpRequest("POST", url(), {}, std::string(4096, 'c'), std::chrono::seconds(3));
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(fits.body, "ok:4096");
    // Of the three requests only the last reached the handler; the others were refused by the
    // server itself.
    EXPECT_EQ(handled.load(), 1);
}

TEST_F(HttpLimitsTest, ASlowClientIsCutOffAtTheRequestDeadline) {
    start();
    // Half a request line, then silence: the server closes the connection without calling the handler.
    const auto started = std::chrono::steady_clock::now();
    // The blank line that ends the headers is missing, so the request never becomes complete and
    // the 300 ms read time-out has to end it. The two-second check stays below the three seconds
    // exchangeRaw allows for a read.
    const std::string answer = exchangeRaw("GET /x HTTP/1.1\r\nHost: a\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // The connection is closed without any response, not even an error status.
    EXPECT_EQ(answer, "");
    EXPECT_EQ(handled.load(), 0);
}

TEST_F(HttpLimitsTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    start();
    const std::string one = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string last = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    // All three requests are written at once and must be answered on the same connection. The
    // Connection: close on the last one makes the server end it, which is what lets exchangeRaw
    // return.
    const std::string answer = exchangeRaw(one + one + last);
    std::size_t count = 0;
    for (auto at = answer.find("HTTP/1.1 200"); at != std::string::npos;
         at = answer.find("HTTP/1.1 200", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3u);
}

TEST_F(HttpLimitsTest, MalformedRequestsGetA400) {
    start();
    EXPECT_NE(exchangeRaw("NOT HTTP AT ALL\r\n\r\n").find("400"), std::string::npos);
}

TEST_F(HttpLimitsTest, StopLetsTheRequestInFlightAnswer) {
    // The two promises fix the order: entered tells the test that the request is inside the
    // handler, and release keeps it there until the test lets go.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    start([&](const server::HttpRequest& request) {
        entered.set_value();
        released.wait();
        server::HttpResponse response{http::status::ok, request.version()};
        response.body() = "finished";
        return response;
    });
    // The request blocks until it is answered, so it runs on a thread of its own while the test
    // goes on.
    auto answer = std::async(std::launch::async, [&] {
        return server::httpRequest("GET", url(), {}, "", std::chrono::seconds(5));
    });
    entered.get_future().wait();
    // stop() also gets its own thread, since the handler it may have to wait for finishes only
    // after the release on this one.
    auto stopping = std::async(std::launch::async, [&] { server->stop(); });
    release.set_value();
    stopping.get();
    const auto response = answer.get();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "finished");
    // After the stop, a new request must no longer be served.
    EXPECT_NE(server::httpRequest("GET", url(), {}, "", std::chrono::seconds(1)).status, 200);
}

TEST_F(HttpLimitsTest, AFullQueueAnswers503AtOnceWhileCheapRequestsStillAnswer) {
    // One worker and one waiting place mean that two requests fill the server. Requests to /live
    // match runInline and do not need the worker.
    options.workers = 1;
    options.queueLimit = 1;
    options.runInline = [](const server::HttpRequest& request) { return request.target() == "/live"; };
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    start([&](const server::HttpRequest& request) {
        // Only the first ordinary request blocks. The exchange also keeps entered from being set
        // twice, which would throw, when the queued request runs later.
        if (request.target() != "/live" && first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        server::HttpResponse response{http::status::ok, request.version()};
        response.body() = "done";
        return response;
    });
    // One request holds the only worker, a second waits in the queue; a third finds it full.
    auto running = std::async(std::launch::async, [&] {
        return server::httpRequest("GET", url(), {}, "", std::chrono::seconds(5));
    });
    entered.get_future().wait();
    auto queued = std::async(std::launch::async, [&] {
        return server::httpRequest("GET", url(), {}, "", std::chrono::seconds(5));
    });
    ASSERT_NE(server->work(), nullptr);
    // The second request travels on another thread, so the third must not be sent before it is
    // seen waiting. The loop gives up after 5000 steps of 1 ms.
    for (int spin = 0; spin < 5000 && server->work()->waiting() == 0; ++spin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a bounded wait for the second to queue
    }
    ASSERT_EQ(server->work()->waiting(), 1u);
    // Held instead of refused, it could only answer after the release below: past its time-out.
    const auto refused = server::httpRequest("GET", url(), {}, "", std::chrono::seconds(5));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("server busy"), std::string::npos);
    // Sent while the worker is still held and the queue still full, so an answer shows that /live
    // bypasses both.
    const auto live =
        server::httpRequest("GET", "http://127.0.0.1:" + std::to_string(server->port()) + "/live", {}, "",
                            std::chrono::seconds(2));
    EXPECT_EQ(live.status, 200);
    EXPECT_GE(server->work()->refused(), 1u);
    // Frees the worker, which finishes the first request and then takes the queued one. Being made
    // to wait costs a request nothing but time; both end with 200.
    release.set_value();
    EXPECT_EQ(running.get().status, 200);
    EXPECT_EQ(queued.get().status, 200);
}

TEST_F(HttpLimitsTest, AHandlerMayStopTheServerItRunsOn) {
    // Runs once with no workers and once with two, since the handler's thread differs between
    // these set-ups and stop() has to return on either.
    for (int workers : {0, 2}) {
        SCOPED_TRACE(workers);
        options.workers = workers;
        start([&](const server::HttpRequest& request) {
            server->stop();  // returns at once: the server's own thread cannot wait for itself
            server::HttpResponse response{http::status::ok, request.version()};
            response.body() = "stopping";
            return response;
        });
        const auto response = server::httpRequest("GET", url(), {}, "", std::chrono::seconds(5));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "stopping");
        // stop() returned inside the handler before the server had ended, so wait() is what shows
        // that it really finishes, here within ten seconds.
        auto waited = std::async(std::launch::async, [&] { server->wait(); });
        EXPECT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // Destroys this server before the next pass changes the options and starts another.
        server.reset();
    }
}

// As with the address in the options, the check is made by start() and not by the constructor, so
// building the server must succeed. The handler is a placeholder that no request reaches.
TEST(HttpServerStartTest, PlainHttpIsRefusedOffLoopback) {
    server::HttpServerOptions options;
    options.address = "0.0.0.0";
    server::HttpServer http(options, [](const server::HttpRequest&) { return server::HttpResponse{}; });
    EXPECT_THROW(http.start(), std::runtime_error);
}

}  // namespace
