#pragma once
// The browser build's preferences: kept in memory and made durable in the page's local storage
// (per site, kept across reloads and closed tabs). flush() writes every value as one JSON object
// under one storage key in one call, so a closed tab leaves either the last completed flush or the
// one before it, never a mix. A stored value that cannot be read (damaged, or written by something
// else) is set aside under a key of its own and the store starts empty.
#include <map>
#include <memory>
#include <string>

#include "engine/storage/Preferences.h"

namespace engine {

class WebPreferences final : public Preferences {
  public:
    static constexpr const char* kStorageKey = "quillory.preferences";
    static constexpr const char* kSetAsideKey = "quillory.preferences.damaged";

    struct Opened {
        std::unique_ptr<WebPreferences> store;
        bool setAside = false;  // what was stored could not be read and was set aside
    };
    static Opened open();

    bool has(std::string_view key) const override { return values_.count(key) > 0; }
    std::optional<std::string> get(std::string_view key) const override;
    void set(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    bool flush() override;
    ~WebPreferences() override { flush(); }

  private:
    WebPreferences() = default;
    std::map<std::string, std::string, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine
