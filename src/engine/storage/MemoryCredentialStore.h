#pragma once
// Credentials kept in memory for the life of the process: the headless backend and the one tests use.
#include <map>

#include "engine/storage/CredentialStore.h"

namespace engine {

class MemoryCredentialStore final : public CredentialStore {
  public:
    std::optional<std::string> get(std::string_view name) override {
        auto it = values_.find(name);
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }
    bool set(std::string_view name, std::string_view value) override {
        values_[std::string(name)] = std::string(value);
        return true;
    }
    bool remove(std::string_view name) override {
        if (auto it = values_.find(name); it != values_.end())
            values_.erase(it);
        return true;
    }
    std::size_t size() const { return values_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
