#pragma once
// ASCII case folding for names read from configuration and from the server (member names, enum
// names); the online layer's texts are not compared by locale.
#include <string>
#include <string_view>

namespace online {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
// The text without leading and trailing spaces, tabs and line breaks.
std::string_view TrimAscii(std::string_view text);

}  // namespace online
