#pragma once
// The object every server response body carries: code 0 is business success, and only then is
// data read as T.
#include <cstdint>
#include <optional>
#include <string>

#include "online/server/JsonFields.h"

namespace online {

template <class T>
struct ApiEnvelope {
    std::int64_t code = 0;
    std::string message;
    std::optional<T> data;

    // Throws JsonFieldError (or the parser's error) when the body does not fit.
    static ApiEnvelope FromJson(const Json& j) {
        json_fields::RequireObject(j, "the response envelope");
        ApiEnvelope e;
        json_fields::Read(j, "code", e.code);
        json_fields::Read(j, "message", e.message);
        if (e.code == 0) {
            auto it = j.find("data");
            if (it != j.end() && !it->is_null()) {
                if constexpr (std::is_same_v<T, Json>)
                    e.data = *it;
                else
                    e.data = T::FromJson(*it);
            }
        }
        return e;
    }
};

}  // namespace online
