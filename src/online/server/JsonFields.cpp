/*
 * Turns loosely typed JSON into typed fields and JSON values back into text. The scalar Read
 * overloads look their member up through Member and leave the output untouched when it gives
 * nullptr; a value of another kind goes to WrongType, which throws. The integer overloads share
 * ReadInteger and differ only in the limits they pass.
 */
#include "online/server/JsonFields.h"

#include <limits>

namespace online {
namespace json_fields {
namespace {

// The pointer refers into j and must not outlive it. A j that is not an object looks like one with
// no members, since find then gives end().
const Json* Member(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void WrongType(const char* key, const char* expected) {
    throw JsonFieldError(std::string("member '") + key + "' is not " + expected);
}

std::int64_t ReadInteger(const Json& v, const char* key, std::int64_t lo, std::int64_t hi) {
    if (!v.is_number_integer())
        WrongType(key, "an integer");
    // The parser stores non-negative integers as unsigned. lo needs no check here because both
    // callers pass a negative one. The comparison precedes the cast because 9223372036854775808
    // would turn negative; with the int32 limits, 3000000000 throws.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi))
            throw JsonFieldError(std::string("member '") + key + "' is out of range");
        return static_cast<std::int64_t>(u);
    }
    const auto s = v.get<std::int64_t>();
    if (s < lo || s > hi)
        throw JsonFieldError(std::string("member '") + key + "' is out of range");
    return s;
}

}  // namespace

void Read(const Json& j, const char* key, std::string& out) {
    if (const Json* v = Member(j, key)) {
        if (!v->is_string())
            WrongType(key, "a string");
        out = v->get<std::string>();
    }
}

void Read(const Json& j, const char* key, bool& out) {
    if (const Json* v = Member(j, key)) {
        if (!v->is_boolean())
            WrongType(key, "a boolean");
        out = v->get<bool>();
    }
}

void Read(const Json& j, const char* key, std::int32_t& out) {
    if (const Json* v = Member(j, key))
        out = static_cast<std::int32_t>(ReadInteger(*v, key, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
}

void Read(const Json& j, const char* key, std::int64_t& out) {
    if (const Json* v = Member(j, key))
        out = ReadInteger(*v, key, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
}

void Read(const Json& j, const char* key, Json& out) {
    auto it = j.find(key);
    // Unlike the other overloads, this one overwrites out when the member is missing.
    out = it == j.end() ? Json(nullptr) : *it;
}

const Json& RequireObject(const Json& j, std::string_view what) {
    if (!j.is_object())
        throw JsonFieldError(std::string(what) + " is not a JSON object");
    return j;
}

}  // namespace json_fields

Json ParseJsonBounded(std::string_view text) {
    return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxJsonDepth)
            throw JsonFieldError("JSON nesting exceeds " + std::to_string(MaxJsonDepth) + " levels");
        return true;
    });
}

std::string CompactJson(const Json& j) {
    // The default strict handler would throw on bytes that are not UTF-8.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ParserMessage(const std::exception& e) {
    std::string message = e.what();
    if (auto at = message.find("; last read:"); at != std::string::npos)
        message.erase(at);
    return message;
}

}  // namespace online
