#pragma once
// Bodies of "/api/v1/gamedata/save" and "/api/v1/gamedata/load", and of "/api/v1/redeem".
#include <string>

#include "online/server/JsonFields.h"

namespace online {

struct CloudSaveRequest {
    std::string key;
    std::string value;  // the saved document as JSON text
    Json ToJson() const;
};

struct CloudSaveLoadData {
    std::string value;       // empty when nothing is stored
    std::string updated_at;  // the server's time of the last save, as text
    static CloudSaveLoadData FromJson(const Json& j);
};

struct RedeemRequest {
    std::string code;
    Json ToJson() const;
};

struct RedeemResponseData {
    Json reward;
    static RedeemResponseData FromJson(const Json& j);
};

}  // namespace online
