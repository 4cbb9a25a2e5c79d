#pragma once
// What every game-server call delivers to its caller.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace online {

template <class T>
struct ServiceResult {
    bool Success = false;         // transport success and business code 0
    std::int64_t StatusCode = 0;  // HTTP status; 0 when none arrived or nothing was sent
    std::string ErrorMessage;     // the failure text; empty on success
    std::string RawBody;          // the response body as received
    std::optional<T> Data;        // the envelope's data on success (absent when it was null)

    static ServiceResult Ok(std::optional<T> data, std::int64_t statusCode, std::string rawBody) {
        ServiceResult r;
        r.Success = true;
        r.StatusCode = statusCode;
        r.RawBody = std::move(rawBody);
        r.Data = std::move(data);
        return r;
    }
    static ServiceResult Fail(std::string errorMessage, std::int64_t statusCode, std::string rawBody) {
        ServiceResult r;
        r.StatusCode = statusCode;
        r.ErrorMessage = std::move(errorMessage);
        r.RawBody = std::move(rawBody);
        return r;
    }
};

}  // namespace online
