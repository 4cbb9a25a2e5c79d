#pragma once
// The outcome of one exchange, built by the transport.
#include <cstdint>
#include <string>

namespace online {

struct NetworkResponse {
    // The exchange completed with an HTTP status below 400.
    bool Success = false;
    // The HTTP status; 0 when no response arrived.
    std::int64_t StatusCode = 0;
    // The received body as text ("" when none). An error response keeps its body.
    std::string Body;
    // "" on success; otherwise the transport's error text.
    std::string ErrorMessage;
};

}  // namespace online
