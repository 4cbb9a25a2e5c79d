#pragma once
// Preferences kept in memory only: the headless backend and the one tests use.
#include <map>

#include "engine/storage/Preferences.h"

namespace engine {

class MemoryPreferences final : public Preferences {
  public:
    bool has(std::string_view key) const override { return values_.count(key) > 0; }
    std::optional<std::string> get(std::string_view key) const override {
        auto it = values_.find(key);
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }
    void set(std::string_view key, std::string_view value) override {
        values_[std::string(key)] = std::string(value);
    }
    void remove(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end())
            values_.erase(it);
    }
    bool flush() override {
        if (flushHeld())
            return true;
        ++flushCount_;
        return true;
    }
    // Flushes that reached the store (held ones are not counted).
    int flushCount() const { return flushCount_; }

  private:
    std::map<std::string, std::string, std::less<>> values_;
    int flushCount_ = 0;
};

}  // namespace engine
