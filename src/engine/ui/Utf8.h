#pragma once
// UTF-8 to code points and back; malformed bytes read as U+FFFD.
#include <string>
#include <string_view>

namespace engine::ui::utf8 {

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
void append(std::string& out, char32_t cp);
std::size_t length(std::string_view text);

}  // namespace engine::ui::utf8
