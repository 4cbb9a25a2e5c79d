#pragma once
// A small blocking HTTP/1.1 client for the server's outgoing calls (key sets, the store API).
// https verifies the peer against the system's trust store and the host name; one connection per call.
#include <chrono>
#include <map>
#include <string>

namespace server {

struct HttpClientResponse {
    int status = 0;  // 0 when no answer arrived
    std::string body;
    std::string error;  // transport failure text
};

struct ParsedUrl {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;  // path and query, at least "/"
};

bool parseUrl(const std::string& url, ParsedUrl& out);
/// Percent-encodes everything outside the unreserved set of RFC 3986.
std::string urlEscape(std::string_view text);
/// Decodes "%XX" escapes and "+" (as a space, the form encoding); an escape that is not two hex
/// digits stays as it was written.
std::string urlUnescape(std::string_view text);
/// "a=1&b=2" into its decoded pairs; the first of a repeated name wins.
std::map<std::string, std::string> parseQueryString(std::string_view text);
bool isLoopbackHost(const std::string& host);

HttpClientResponse httpRequest(const std::string& method, const std::string& url,
                               const std::map<std::string, std::string>& headers, const std::string& body,
                               std::chrono::milliseconds timeout);

}  // namespace server
