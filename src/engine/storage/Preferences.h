#pragma once
// The app's private key-value store of strings.
//
// Contract: set() and remove() change what has() and get() answer at once; flush() makes every change
// made so far durable, all of them or none (one transaction). A process killed at any moment leaves
// each value either as it was at the last completed flush or as it is after the one in progress,
// never half-written. Closing the store flushes it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
  public:
    virtual ~Preferences() = default;

    virtual bool has(std::string_view key) const = 0;
    virtual std::optional<std::string> get(std::string_view key) const = 0;
    virtual void set(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
    // True when every change is on disk (or there was nothing to write).
    virtual bool flush() = 0;

    std::string getString(std::string_view key, std::string_view fallback = {}) const {
        auto v = get(key);
        return v ? *v : std::string(fallback);
    }

    // Headless default: kept in memory for the life of the process.
    static std::unique_ptr<Preferences> createDefault();
};

}  // namespace engine
