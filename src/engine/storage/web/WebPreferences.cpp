#include "engine/storage/web/WebPreferences.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

namespace {

// The stored text under `key`, or null when there is none; the caller frees it.
// The body is JavaScript.
// clang-format off
EM_JS(char*, web_storage_read, (const char* key), {
    try {
        const text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null)
            return 0;
        const size = lengthBytesUTF8(text) + 1;
        const out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// 1 when the text was stored (local storage refuses when it is full or turned off).
// The body is JavaScript.
// clang-format off
EM_JS(int, web_storage_write, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

}  // namespace

WebPreferences::Opened WebPreferences::open() {
    Opened opened;
    opened.store.reset(new WebPreferences());
    char* raw = web_storage_read(kStorageKey);
    if (!raw)
        return opened;
    const std::string text(raw);
    std::free(raw);
    const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
    bool readable = stored.is_object();
    if (readable) {
        for (const auto& [key, value] : stored.items()) {
            if (!value.is_string()) {
                readable = false;
                break;
            }
            opened.store->values_[key] = value.get<std::string>();
        }
    }
    if (!readable) {
        opened.store->values_.clear();
        opened.setAside = true;
        web_storage_write(kSetAsideKey, text.c_str());
        log::error("WebPreferences: the stored preferences could not be read and were set aside. key={}",
                   kSetAsideKey);
    }
    return opened;
}

std::optional<std::string> WebPreferences::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void WebPreferences::set(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value)
        return;
    values_[std::string(key)] = std::string(value);
    dirty_ = true;
}

void WebPreferences::remove(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

bool WebPreferences::flush() {
    if (flushHeld())
        return true;
    if (!dirty_)
        return true;
    nlohmann::json all = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        all[key] = value;
    // Values are the game's own text; anything that is not UTF-8 is replaced rather than thrown on.
    const std::string text = all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!web_storage_write(kStorageKey, text.c_str())) {
        log::error("WebPreferences: the browser refused to store the preferences. bytes={}", text.size());
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
