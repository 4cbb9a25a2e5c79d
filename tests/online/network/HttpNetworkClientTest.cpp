/*
 * Drives the HTTP client over real local sockets. A loopback server sends a scripted reply and
 * records what it received, while a harness steps the client's routine until its callback delivers
 * a response. Success and StatusCode have to be read separately: the status is 0 when no HTTP
 * answer came, but stays 200 when the answer arrived and its body then failed. The tests cover
 * what is sent, how failures end, which URLs are accepted and how certificates are verified.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

#include "online/support/LoopbackServer.h"
#include "online/support/OnlineTestHost.h"
#include "online/support/TestCertificates.h"

namespace online {
namespace {

using testing::LoopbackReply;
using testing::LoopbackServer;
using testing::TransportHarness;

// Statuses below 400 succeed, so 302 and 399 do while 400 does not. The body is kept on failures
// too, which leaves the server's own error text available to the caller.
TEST(HttpNetworkClientTest, StatusCodesDecideSuccessAndKeepTheBody) {
    struct Case {
        int status;
        const char* body;
        bool success;
        const char* error;
    } cases[] = {
        {200, R"({"code":0})", true, ""},
        {204, "", true, ""},
        {302, "moved", true, ""},
        {399, "x", true, ""},
        {400, R"({"code":1})", false, "HTTP error 400"},
        {401, "", false, "HTTP error 401"},
        {404, R"({"code":404,"message":"not here"})", false, "HTTP error 404"},
        {500, "<html>oops</html>", false, "HTTP error 500"},
    };
    for (const auto& c : cases) {
        // The server is made anew for each case and its handler refers to c, which is fine because
        // the server ends with the loop pass.
        LoopbackServer server(
            [&](const testing::RecordedRequest&) { return LoopbackReply::Http(c.status, c.body); });
        TransportHarness h;
        auto response = h.Exchange(testing::Get(server.baseUrl() + "/s"));
        ASSERT_TRUE(response) << c.status;
        EXPECT_EQ(response->Success, c.success) << c.status;
        EXPECT_EQ(response->StatusCode, c.status);
        EXPECT_EQ(response->Body, c.body);
        EXPECT_EQ(response->ErrorMessage, c.error);
    }
}

TEST(HttpNetworkClientTest, SendsVerbBodyAndHeadersAsGivenAndNothingOfItsOwn) {
    LoopbackServer server([](const testing::RecordedRequest&) { return LoopbackReply::Http(200, "{}"); });
    TransportHarness h;
    NetworkRequest post;
    post.Url = server.baseUrl() + "/api/v1/redeem";
    post.Method = "POST";
    // Two thousand blanks make the body large enough that some HTTP clients would add an Expect
    // header and wait for a go-ahead; a check below rules that out. The non-ASCII letter shows
    // that the bytes pass through unchanged.
    post.Body = std::string(R"({"code":"ÄB-1"})") + std::string(2000, ' ');
    post.TimeoutSeconds = 5;
    post.Headers = {{"X-App-Id", "app"}, {"X-Timestamp", "17"}, {"Content-Type", "application/json"}};
    ASSERT_TRUE(h.Exchange(post));

    NetworkRequest emptyPost = post;
    // A POST without a body must stay a POST. Its only header has an empty value, which has to be
    // sent and not dropped.
    emptyPost.Body.clear();
    emptyPost.Headers = {{"X-Empty", ""}};
    ASSERT_TRUE(h.Exchange(emptyPost));
    // The escaped dot must reach the server still as %2E; decoding it on the way would change the
    // target the caller asked for.
    ASSERT_TRUE(h.Exchange(testing::Get(server.baseUrl() + "/api/v1/gamedata/load?key=a%2Eb")));

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api/v1/redeem");
    EXPECT_EQ(seen[0].body, post.Body);
    EXPECT_FALSE(seen[0].header("Expect"));
    std::vector<std::string> names;
    // Keeps only the headers the caller set, since the transport needs some of its own, such as
    // Host. The list comparison also fixes their order.
    for (const auto& [k, v] : seen[0].headers)
        if (k.rfind("X-", 0) == 0 || k == "Content-Type")
            names.push_back(k + "=" + v);
    EXPECT_EQ(names,
              (std::vector<std::string>{"X-App-Id=app", "X-Timestamp=17", "Content-Type=application/json"}));

    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "");
    EXPECT_FALSE(seen[1].header("Content-Type")) << "the transport adds no content type";
    // An empty value differs from an absent header: the server must have seen the name.
    EXPECT_EQ(seen[1].header("X-Empty"), "");

    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[2].target, "/api/v1/gamedata/load?key=a%2Eb");
    EXPECT_EQ(seen[2].body, "");
}

TEST(HttpNetworkClientTest, ConnectionFailuresAndHangsEndWithAnError) {
    // Refused: nothing listens on the port.
    {
        TransportHarness h;
        auto r = h.Exchange(
            testing::Get("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/"));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->Success);
        // Nothing was received, so there is no HTTP status to report.
        EXPECT_EQ(r->StatusCode, 0);
        EXPECT_FALSE(r->ErrorMessage.empty());
    }
    // Accepts and never answers: the exchange's time-out ends it; with no time-out, the stall
    // time-out does.
    struct Case {
        std::int32_t timeoutSeconds;
        long stallSeconds;
    } cases[] = {{1, 60}, {0, 1}};
    for (const auto& c : cases) {
        LoopbackServer server([](const testing::RecordedRequest&) { return LoopbackReply{"", true}; });
        HttpNetworkClient::Options options;
        options.stallTimeoutSeconds = c.stallSeconds;
        TransportHarness h(options);
        const auto start = std::chrono::steady_clock::now();
        auto r = h.Exchange(testing::Get(server.baseUrl() + "/", c.timeoutSeconds), 4.0);
        ASSERT_TRUE(r) << "timeout " << c.timeoutSeconds;
        EXPECT_FALSE(r->Success);
        EXPECT_EQ(r->StatusCode, 0);
        EXPECT_FALSE(r->ErrorMessage.empty());
        // Either limit should fire after about a second. Three seconds leaves slack for a slow
        // machine, yet is far below the 60-second limit that would apply if the wrong one were
        // used.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
}

TEST(HttpNetworkClientTest, ABodyCutHalfWayFails) {
    LoopbackServer server([](const testing::RecordedRequest&) {
        // The header promises 100 bytes, but the connection closes after 50, so the missing half
        // can be noticed.
        return LoopbackReply{
            "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(50, 'x'),
            false};
    });
    TransportHarness h;
    auto r = h.Exchange(testing::Get(server.baseUrl() + "/"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->Success);
    // The status line had already arrived, so the status alone would look like a success.
    EXPECT_EQ(r->StatusCode, 200);
    EXPECT_FALSE(r->ErrorMessage.empty());
}

// The second server exists only to be named in the Location header. The caller gets the 302
// itself, and a connection count of zero proves that nothing went to a host the caller did not
// choose.
TEST(HttpNetworkClientTest, RedirectsAreNotFollowed) {
    LoopbackServer elsewhere([](const testing::RecordedRequest&) { return LoopbackReply::Http(200, "{}"); });
    const std::string target = elsewhere.baseUrl("localhost") + "/steal";
    LoopbackServer server([&](const testing::RecordedRequest&) {
        return LoopbackReply::Http(302, "", "", {{"Location", target}});
    });
    TransportHarness h;
    auto r = h.Exchange(testing::Get(server.baseUrl() + "/"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->StatusCode, 302);
    EXPECT_EQ(elsewhere.connections(), 0);
}

// The limit is 4194304 bytes, or 4 << 20. The 3 << 20 body, 3145728 bytes, passes; the 5 << 20
// one, 5242880 bytes, fails both with a declared length and in chunks.
TEST(HttpNetworkClientTest, BodiesAreBoundedByTheLimit) {
    struct Case {
        std::size_t size;
        bool chunked;
        bool success;
    } cases[] = {{3u << 20, false, true}, {5u << 20, false, false}, {5u << 20, true, false}};
    for (const auto& c : cases) {
        const std::string body(c.size, 'b');
        LoopbackServer server([&](const testing::RecordedRequest&) {
            if (!c.chunked)
                return LoopbackReply::Http(200, body);
            // No length up front: the limit has to hold while the body streams in.
            std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // Each chunk is its size in hexadecimal, a line break, the data and another line
            // break. The 5242880 bytes make 80 chunks of 65536, each headed "10000", and the final
            // zero-size chunk ends the body.
            for (std::size_t at = 0; at < body.size(); at += 65536)
                raw += fmt::format("{:x}\r\n{}\r\n", std::min<std::size_t>(65536, body.size() - at),
                                   body.substr(at, 65536));
            return LoopbackReply{raw + "0\r\n\r\n", false};
        });
        TransportHarness h;
        auto r = h.Exchange(testing::Get(server.baseUrl() + "/"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Success, c.success) << c.size;
        EXPECT_EQ(r->StatusCode, 200);
        if (c.success) {
            EXPECT_EQ(r->Body.size(), c.size);
        } else {
            // What was read before the limit is thrown away, so a truncated body cannot be taken
            // for a whole one.
            EXPECT_EQ(r->Body, "");
            EXPECT_EQ(r->ErrorMessage, "Response body exceeds the limit of 4194304 bytes.");
        }
    }
}

TEST(HttpNetworkClientTest, PlainHttpOnlyToLoopbackAndNothingElseInsecure) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:18480/api", true},
        {"http://127.9.8.7/", true},
        {"http://localhost:80/", true},
        {"http://LOCALHOST/", true},
        {"http://[::1]:8080/", true},
        {"https://game.example/api/v1/", true},
        {"https://203.0.113.5/", true},
        {"http://game.example/", false},
        {"http://10.0.0.1/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://127.0.0.1:80@evil.example/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpNetworkClient::CheckUrl(c.url).empty(), c.allowed) << c.url;

    // A refused request fails at once, on the first frame of its routine, without a connection.
    TransportHarness h;
    bool called = false;
    NetworkResponse response;
    // Started by hand and without stepping a frame, so a set flag afterwards proves that the
    // callback ran inside startRoutine.
    h.host->startRoutine(
        h.client->Send(testing::Get("http://game.example/api"), [&](const NetworkResponse& r) {
            called = true;
            response = r;
        }));
    EXPECT_TRUE(called);
    EXPECT_FALSE(response.Success);
    EXPECT_EQ(response.StatusCode, 0);
    EXPECT_EQ(response.ErrorMessage, "Plain http is only allowed for loopback addresses; use https.");
}

// A line break in a header value would end that header and begin another one of the value's
// choosing. The request is refused as a whole, not cleaned up, and the connection count shows that
// nothing was opened.
TEST(HttpNetworkClientTest, HeaderAndVerbInjectionIsRefused) {
    LoopbackServer server([](const testing::RecordedRequest&) { return LoopbackReply::Http(200, "{}"); });
    TransportHarness h;
    NetworkRequest bad = testing::Get(server.baseUrl() + "/");
    bad.Headers = {{"X-Sign", "abc\r\nX-Admin: 1"}};
    auto r = h.Exchange(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ErrorMessage, "Invalid request header.");
    // The bad header has to go first, or the method check below could not be told from the header
    // check.
    bad.Headers.clear();
    bad.Method = "GET / HTTP/1.1\r\n";
    r = h.Exchange(bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ErrorMessage, "Invalid request method.");
    EXPECT_EQ(server.connections(), 0);
}

// The callback belongs to the routine, and the routine to its host. Destroying the host must
// therefore end the transfer and drop the callback together.
TEST(HttpNetworkClientTest, AnAbandonedRoutineReleasesItsTransferAndNeverCallsBack) {
    LoopbackServer server([](const testing::RecordedRequest&) { return LoopbackReply{"", true}; });
    TransportHarness h;
    bool called = false;
    h.host->startRoutine(
        h.client->Send(testing::Get(server.baseUrl() + "/"), [&](const NetworkResponse&) { called = true; }));
    // Waits for a real connection, so that the transfer is under way when the host is destroyed.
    ASSERT_TRUE(h.StepUntil([&] { return server.connections() > 0; }));
    EXPECT_EQ(h.client->RunningTransfers(), 1u);
    h.host->object().destroy();
    // Checked before another frame runs: the release happens with the destruction, not at some
    // later poll.
    EXPECT_EQ(h.client->RunningTransfers(), 0u);
    // Gives a late callback a few frames in which to show itself.
    h.world.frames(3);
    EXPECT_FALSE(called);
}

// Supplies certificates issued by a test authority, so that an https server can run locally with
// validity dates and host names of the test's choosing.
class HttpNetworkClientTlsTest : public ::testing::Test {
  protected:
    testing::TestCertificates certificates;
};

// Each failing case departs from the valid one in one respect: a validity that ended yesterday, a
// certificate for another host, or an authority that is not trusted. A failure therefore points to
// the check that was meant.
TEST_F(HttpNetworkClientTlsTest, CertificatesAreVerified) {
    struct Case {
        const char* name;
        const char* certificateHost;
        long notBeforeDays;
        long notAfterDays;
        bool trustAuthority;
        bool success;
    } cases[] = {
        {"valid", "localhost", -1, 30, true, true},
        {"expired", "localhost", -30, -1, true, false},
        {"wrong-host", "other.example", -1, 30, true, false},
        {"untrusted", "localhost", -1, 30, false, false},
    };
    for (const auto& c : cases) {
        LoopbackServer server(
            [](const testing::RecordedRequest&) { return LoopbackReply::Http(200, R"({"code":0})"); },
            certificates.Issue(c.name, c.certificateHost, c.notBeforeDays, c.notAfterDays));
        HttpNetworkClient::Options options;
        // The untrusted case trusts a certificate issued for "x" in place of the authority's file,
        // so the server's own certificate has no trusted root.
        if (c.trustAuthority)
            options.caInfoPath = certificates.caFile();
        else
            options.caInfoPath = certificates.Issue("other-ca-leaf", "x").certificatePem;
        TransportHarness h(options);
        // Connects by name, because the certificate is checked against the host in the URL and the
        // valid one is issued for "localhost".
        auto r = h.Exchange(testing::Get(server.baseUrl("localhost") + "/"));
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->Success, c.success) << c.name << ": " << r->ErrorMessage;
        if (c.success) {
            EXPECT_EQ(r->Body, R"({"code":0})");
        } else {
            // Verification fails during the handshake, before any HTTP is exchanged, so no status
            // exists.
            EXPECT_EQ(r->StatusCode, 0) << c.name;
            EXPECT_FALSE(r->ErrorMessage.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace online
