#pragma once
// One HTTP request, built by the game-server client and read by the transport.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace online {

// Header names and values in the order they were added (the order is part of the protocol's logs).
using NetworkHeaders = std::vector<std::pair<std::string, std::string>>;

struct NetworkRequest {
    std::string Url;     // absolute URL
    std::string Method;  // "GET" or "POST"
    std::string Body;    // empty: no body is sent, whatever the verb
    // Time-out of the whole exchange in seconds; 0 means none (a connect time-out still applies).
    std::int32_t TimeoutSeconds = 0;
    NetworkHeaders Headers;

    // The value of a header by name, compared without regard to case; nullptr when absent.
    const std::string* FindHeader(std::string_view name) const;
};

}  // namespace online
