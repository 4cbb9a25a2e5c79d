#include "HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fmt/format.h>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

// After the scheme, host:8443/a?b=1 gives host, 8443 and /a?b=1; without a port the scheme
// decides. Fields of out may already be set when the result is false, so use them only on true.
bool parseUrl(const std::string& url, ParsedUrl& out) {
    std::string rest;
    if (url.rfind("https://", 0) == 0) {
        out.tls = true;
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        out.tls = false;
        rest = url.substr(7);
    } else {
        return false;
    }
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    // User information before an @ is refused, since it would otherwise become part of host.
    if (authority.empty() || authority.find('@') != std::string::npos) {
        return false;
    }
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        out.host = authority.substr(0, colon);
        out.port = authority.substr(colon + 1);
    } else {
        out.host = authority;
        out.port = out.tls ? "443" : "80";
    }
    return !out.host.empty() && !out.port.empty();
}

std::string urlEscape(std::string_view text) {
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values, and a signed byte
    // such as C3 would print wrongly. A space becomes %20 and a slash %2F, so pass single
    // components, not a whole URL.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::string urlUnescape(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::map<std::string, std::string> parseQueryString(std::string_view text) {
    std::map<std::string, std::string> values;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto pair = text.substr(0, amp);
        const auto eq = pair.find('=');
        values.emplace(urlUnescape(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : urlUnescape(pair.substr(eq + 1)));
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    }
    return values;
}

// Compares text only, without resolving names. Both spellings of ::1 are listed because parseUrl
// leaves the brackets on an IPv6 host.
bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

namespace {

template <class Stream>
HttpClientResponse exchange(Stream& stream, const std::string& method, const ParsedUrl& url,
                            const std::map<std::string, std::string>& headers, const std::string& body) {
    http::request<http::string_body> request{http::string_to_verb(method), url.target, 11};
    request.set(http::field::host, url.host);
    request.set(http::field::user_agent, "quillory-server");
    // These come after the defaults, so a caller's Host or User-Agent replaces the one set above.
    for (const auto& [name, value] : headers) {
        request.set(name, value);
    }
    request.body() = body;
    // Derives Content-Length from the body, so the body must be in place first.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // An answer over 4 MiB makes the read throw, and the caller gets status 0 rather than a
    // truncated body.
    parser.body_limit(4 * 1024 * 1024);
    http::read(stream, buffer, parser);
    HttpClientResponse response;
    response.status = static_cast<int>(parser.get().result_int());
    response.body = std::move(parser.get().body());
    return response;
}

}  // namespace

HttpClientResponse httpRequest(const std::string& method, const std::string& url,
                               const std::map<std::string, std::string>& headers, const std::string& body,
                               std::chrono::milliseconds timeout) {
    ParsedUrl parsed;
    if (!parseUrl(url, parsed)) {
        return {0, "", "malformed URL"};
    }
    try {
        asio::io_context ioc;
        asio::ip::tcp::resolver resolver(ioc);
        const auto endpoints = resolver.resolve(parsed.host, parsed.port);
        if (!parsed.tls) {
            beast::tcp_stream stream(ioc);
            stream.expires_after(timeout);
            stream.connect(endpoints);
            auto response = exchange(stream, method, parsed, headers, body);
            // The answer is already complete, so a failing shutdown must not turn it into an
            // error.
            beast::error_code ignored;
            stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            return response;
        }
        asio::ssl::context ctx(asio::ssl::context::tls_client);
        ctx.set_default_verify_paths();
        ctx.set_verify_mode(asio::ssl::verify_peer);
        beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
        if (!SSL_set_tlsext_host_name(stream.native_handle(), parsed.host.c_str())) {
            return {0, "", "TLS server name could not be set"};
        }
        // verify_peer alone accepts a valid chain for some other host; this adds the name check
        // and must be installed before the handshake.
        stream.set_verify_callback(asio::ssl::host_name_verification(parsed.host));
        beast::get_lowest_layer(stream).expires_after(timeout);
        beast::get_lowest_layer(stream).connect(endpoints);
        stream.handshake(asio::ssl::stream_base::client);
        auto response = exchange(stream, method, parsed, headers, body);
        beast::error_code ignored;
        stream.shutdown(ignored);
        return response;
    } catch (const std::exception& e) {
        return {0, "", e.what()};
    }
}

}  // namespace server
