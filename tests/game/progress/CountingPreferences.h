#pragma once
// A preferences store in memory that counts reads and writes, so tests can tell "nothing was written"
// and "the store was not read" from the outside.
#include "engine/storage/MemoryPreferences.h"

namespace Quillory::testing {

class CountingPreferences final : public engine::Preferences {
  public:
    bool has(std::string_view key) const override { return inner.has(key); }
    std::optional<std::string> get(std::string_view key) const override {
        ++gets;
        return inner.get(key);
    }
    void set(std::string_view key, std::string_view value) override {
        ++sets;
        inner.set(key, value);
    }
    void remove(std::string_view key) override { inner.remove(key); }
    bool flush() override { return inner.flush(); }

    engine::MemoryPreferences inner;
    mutable int gets = 0;
    int sets = 0;
};

}  // namespace Quillory::testing
