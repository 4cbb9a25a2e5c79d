#pragma once
// Reading and writing the wire records. A response member that is missing (or null) leaves its field
// at the default; a member of the wrong type, or a number outside its field's range, fails the
// whole parse (JsonFieldError) instead of being coerced, wrapped or truncated.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace online {

using Json = nlohmann::ordered_json;

class JsonFieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace json_fields {

void Read(const Json& j, const char* key, std::string& out);
void Read(const Json& j, const char* key, bool& out);
void Read(const Json& j, const char* key, std::int32_t& out);
void Read(const Json& j, const char* key, std::int64_t& out);
// Any JSON value, kept as it is (null when missing).
void Read(const Json& j, const char* key, Json& out);

// The object a record is read from; anything else fails.
const Json& RequireObject(const Json& j, std::string_view what);

template <class T>
void ReadObject(const Json& j, const char* key, std::optional<T>& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    out = T::FromJson(*it);
}

// An array of records; null entries are kept as empty slots.
template <class T>
void ReadArray(const Json& j, const char* key, std::optional<std::vector<std::optional<T>>>& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    if (!it->is_array())
        throw JsonFieldError(std::string("member '") + key + "' is not an array");
    std::vector<std::optional<T>> items;
    items.reserve(it->size());
    for (const auto& e : *it) {
        if (e.is_null())
            items.emplace_back();
        else
            items.emplace_back(T::FromJson(e));
    }
    out = std::move(items);
}

template <class T>
Json WriteArray(const std::optional<std::vector<std::optional<T>>>& items) {
    if (!items)
        return nullptr;
    Json a = Json::array();
    for (const auto& e : *items)
        a.push_back(e ? e->ToJson() : Json(nullptr));
    return a;
}

}  // namespace json_fields

// Parses text from the network. Nesting deeper than MaxJsonDepth fails like a syntax error, so no
// later walk over the value can exhaust the stack. Throws on any failure.
constexpr int MaxJsonDepth = 128;
Json ParseJsonBounded(std::string_view text);

// Compact JSON text, UTF-8 as it is; bytes that are not UTF-8 are replaced rather than failing.
std::string CompactJson(const Json& j);

// The parser's message without the piece of input it may quote ("last read: ..."), which can hold
// part of a credential.
std::string ParserMessage(const std::exception& e);

}  // namespace online
