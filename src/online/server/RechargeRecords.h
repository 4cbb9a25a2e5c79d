/*
 * Plain carriers for the create, submit, recover and query exchanges of a purchase: requests only
 * write JSON, responses only read it. The order_no from the create answer is a member of the
 * submit request; the recover request has none and its answer brings one.
 */
#pragma once
// Bodies of the "/api/v1/recharge/..." endpoints.
#include <cstdint>
#include <string>

#include "online/server/JsonFields.h"

namespace online {

struct RechargeCreateRequest {
    std::string product_id;
    Json ToJson() const;
};

struct RechargeCreateResponseData {
    std::string order_no;
    static RechargeCreateResponseData FromJson(const Json& j);
};

struct RechargeSubmitRequest {
    std::string order_no;
    std::string product_id;
    std::string purchase_token;
    std::string order_id;
    Json ToJson() const;
};

struct RechargeSubmitResponseData {
    // Stays false when the member is missing, so an incomplete answer does not read as a verified
    // purchase.
    bool verified = false;
    std::string status;  // "paid" (any case): paid and to be rewarded
    bool is_first_purchase = false;
    // Null when the server sent none; its shape is not checked at parsing.
    Json reward;
    static RechargeSubmitResponseData FromJson(const Json& j);
};

struct RechargeRecoverRequest {
    std::string product_id;
    std::string purchase_token;
    std::string order_id;
    std::string client_trace_id;
    Json ToJson() const;
};

struct RechargeRecoverResponseData {
    bool verified = false;
    std::string order_no;
    std::string status;
    bool is_first_purchase = false;
    bool recovery_mode = false;
    Json reward;
    static RechargeRecoverResponseData FromJson(const Json& j);
};

struct RechargeQueryResponseData {
    bool verified = false;
    std::string status;
    bool is_first_purchase = false;
    std::string grant_status;
    std::int32_t acknowledgement_state = 0;
    std::int32_t consumption_state = 0;
    bool can_retry = false;
    Json reward;
    static RechargeQueryResponseData FromJson(const Json& j);
};

}  // namespace online
