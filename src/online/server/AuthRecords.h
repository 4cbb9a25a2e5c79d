#pragma once
// Bodies of "/api/v1/auth/google".
#include <cstdint>
#include <string>

#include "online/server/JsonFields.h"

namespace online {

struct GoogleAuthRequest {
    std::string id_token;
    std::string nonce;
    std::string display_name;
    bool accepted_terms = false;

    Json ToJson() const;
};

struct AuthResponseData {
    std::string token;
    std::string user_id;
    std::string display_name;
    std::int64_t expires_at = 0;  // 0 or less: not given
    std::int32_t expires_in = 0;  // used when expires_at is not given
    bool is_new_user = false;

    static AuthResponseData FromJson(const Json& j);
};

}  // namespace online
