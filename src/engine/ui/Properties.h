#pragma once
// Readers for the members of UI components in view assets. Each leaves `out` alone when the member
// is missing and returns false with a message naming the member when it has the wrong type.
//
// Colours are written either as [r, g, b] / [r, g, b, a] on 0..1 or as "#RRGGBB" / "#RRGGBBAA".
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Resources.h"

namespace engine::ui::props {

bool readFloat(const Json& j, const char* key, float& out, std::string& error);
bool readInt(const Json& j, const char* key, int& out, std::string& error);
bool readBool(const Json& j, const char* key, bool& out, std::string& error);
bool readString(const Json& j, const char* key, std::string& out, std::string& error);
bool readVec2(const Json& j, const char* key, glm::vec2& out, std::string& error);
bool readVec4(const Json& j, const char* key, glm::vec4& out, std::string& error);
bool readColor(const Json& j, const char* key, glm::vec4& out, std::string& error);

// "#RRGGBB" or "#RRGGBBAA" to a colour on 0..1; absent when malformed.
std::optional<glm::vec4> parseHexColor(std::string_view hex);

// An enumeration written by member name.
template <class E>
bool readEnum(const Json& j, const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names,
              std::string& error) {
    if (!j.contains(key))
        return true;
    if (j[key].is_string()) {
        const std::string v = j[key].get<std::string>();
        for (const auto& [name, value] : names)
            if (v == name) {
                out = value;
                return true;
            }
    }
    error = std::string("\"") + key + "\" must be one of";
    for (const auto& n : names)
        error += std::string(" \"") + n.first + "\"";
    return false;
}

}  // namespace engine::ui::props
