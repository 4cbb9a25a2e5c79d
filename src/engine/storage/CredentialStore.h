#pragma once
// Protected storage for credentials (session tokens and the like), apart from the preferences store.
//
// Contract: get() answers what the last successful set() stored under a name, or nothing; a store
// whose data cannot be read (damaged, wrong key, missing key) answers nothing and logs why, never
// crashes; the next set() replaces the unreadable data. Values are never logged.
//
// Backends: MemoryCredentialStore (the headless default, tests) and FileCredentialStore (desktop:
// encrypted at rest, its key kept apart from the data). A phone backend keeps its key in the
// system key store: it plugs in as a CredentialKeySource of FileCredentialStore, or as a
// CredentialStore of its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    virtual std::optional<std::string> get(std::string_view name) = 0;
    // True when the value is durably stored.
    virtual bool set(std::string_view name, std::string_view value) = 0;
    // True when no value is stored under the name afterwards.
    virtual bool remove(std::string_view name) = 0;

    static std::unique_ptr<CredentialStore> createDefault();
};

}  // namespace engine
