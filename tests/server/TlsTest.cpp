// With a certificate configured the server speaks TLS only.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <cstdlib>

#include "HttpClient.h"
#include "HttpServer.h"
#include "ServerHarness.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Starts a server with a freshly made self-signed certificate and checks it from both sides. A
// client that trusts exactly this certificate gets the handler's answer through a full TLS
// exchange. A plain HTTP request and an HTTPS request without that trust must both end with status
// 0. The order matters: the key and certificate must exist before the server is built, and the
// server runs until the last request is done.
TEST(TlsTest, AConfiguredCertificateTurnsTheServerToTlsOnly) {
    servertest::TempDir dir;
    const auto key = (dir.path() / "key.pem").string();
    const auto cert = (dir.path() / "cert.pem").string();
    // Needs the openssl program on the PATH. -nodes leaves the key without a passphrase, so
    // nothing waits for input, and a failed run stops the test here.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
                           key + " -out " + cert + " >/dev/null 2>&1")
                              .c_str()),
              0);
    server::HttpServerOptions options;
    // Port 0 lets the system pick a free port, so the requests below ask server.port() for the
    // real one.
    options.port = 0;
    options.tlsCertificateFile = cert;
    options.tlsPrivateKeyFile = key;
    server::HttpServer server(options, [](const server::HttpRequest& request) {
        server::HttpResponse response{http::status::ok, request.version()};
        response.body() = "secure";
        return response;
    });
    server.start();

    asio::io_context ioc;
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    // The certificate is self-signed, so it serves as its own root.
    ctx.load_verify_file(cert);  // trust exactly this certificate
    ctx.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    stream.handshake(asio::ssl::stream_base::client);
    http::request<http::string_body> request{http::verb::get, "/", 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response.body(), "secure");

    // Plain HTTP on the TLS port gets no HTTP answer, and the client refuses an unknown certificate.
    const std::string url = "://127.0.0.1:" + std::to_string(server.port()) + "/";
    EXPECT_EQ(server::httpRequest("GET", "http" + url, {}, "", std::chrono::seconds(3)).status, 0);
    const auto untrusted = server::httpRequest("GET", "https" + url, {}, "", std::chrono::seconds(3));
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_FALSE(untrusted.error.empty());
    server.stop();
}

}  // namespace
