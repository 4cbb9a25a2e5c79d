/*
 * Reads typed values out of JSON view data, checking each type before converting it. The readers
 * share one pattern: a missing key succeeds and keeps the caller's default, a wrong type goes
 * through fail(), and the output is written only once the whole value has passed. That lets
 * callers chain them with && and stop at the first error message, though members read before it
 * keep their new values.
 */
#include "engine/ui/Properties.h"

#include <fmt/format.h>

namespace engine::ui::props {

namespace {
// Returns false in every case, so a reader can set the message and leave in one statement.
bool fail(std::string& error, const char* key, const char* what) {
    error = fmt::format("\"{}\" must be {}", key, what);
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

bool readFloat(const Json& j, const char* key, float& out, std::string& error) {
    if (!j.contains(key))
        return true;
    // Whole numbers pass too, while an explicit null is present and therefore an error.
    if (!j[key].is_number())
        return fail(error, key, "a number");
    out = j[key].get<float>();
    return true;
}

bool readInt(const Json& j, const char* key, int& out, std::string& error) {
    if (!j.contains(key))
        return true;
    // A number written as 3.0 is refused, since the JSON library stores it as floating point.
    if (!j[key].is_number_integer())
        return fail(error, key, "a whole number");
    out = j[key].get<int>();
    return true;
}

bool readBool(const Json& j, const char* key, bool& out, std::string& error) {
    if (!j.contains(key))
        return true;
    if (!j[key].is_boolean())
        return fail(error, key, "true or false");
    out = j[key].get<bool>();
    return true;
}

bool readString(const Json& j, const char* key, std::string& out, std::string& error) {
    if (!j.contains(key))
        return true;
    if (!j[key].is_string())
        return fail(error, key, "a string");
    out = j[key].get<std::string>();
    return true;
}

bool readVec2(const Json& j, const char* key, glm::vec2& out, std::string& error) {
    if (!j.contains(key))
        return true;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return fail(error, key, "an array of two numbers");
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

bool readVec4(const Json& j, const char* key, glm::vec4& out, std::string& error) {
    if (!j.contains(key))
        return true;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 4)
        return fail(error, key, "an array of four numbers");
    for (const Json& e : v)
        if (!e.is_number())
            return fail(error, key, "an array of four numbers");
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    return true;
}

std::optional<glm::vec4> parseHexColor(std::string_view hex) {
    // Only lengths 7 and 9 pass, so the loop below always finds complete digit pairs and fills at
    // most four channels. Short forms such as "#FFF" are refused.
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9))
        return std::nullopt;
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 1, k = 0; i < hex.size(); i += 2, ++k) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // "#FF8000" gives 255, 128 and 0, so about (1, 0.502, 0), with alpha left at 1.
        c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return glm::vec4(c[0], c[1], c[2], c[3]);
}

bool readColor(const Json& j, const char* key, glm::vec4& out, std::string& error) {
    if (!j.contains(key))
        return true;
    const Json& v = j[key];
    const char* what = "a colour: [r, g, b(, a)] on 0..1 or \"#RRGGBB(AA)\"";
    if (v.is_string()) {
        auto c = parseHexColor(v.get<std::string>());
        if (!c)
            return fail(error, key, what);
        out = *c;
        return true;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        return fail(error, key, what);
    for (const Json& e : v)
        if (!e.is_number())
            return fail(error, key, what);
    // Array components are taken as written, without clamping to 0..1; a missing fourth one means
    // opaque.
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
    return true;
}

}  // namespace engine::ui::props
