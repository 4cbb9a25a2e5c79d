#pragma once
// Preferences in a SQLite file (the desktop backend). The file is opened in WAL mode with full
// synchronisation, so a flush that returned is on disk and a flush cut short by a crash is rolled back
// as a whole. Values are cached in memory; changes wait in memory until flush().
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "engine/storage/Preferences.h"

struct sqlite3;

namespace engine {

class SqlitePreferences final : public Preferences {
  public:
    // Opens (creating folders and file as needed). Absent, with the reason logged, when it cannot;
    // `damaged` (when given) tells whether the file is there but not a readable store.
    static std::unique_ptr<SqlitePreferences> open(const std::filesystem::path& file,
                                                   bool* damaged = nullptr);

    struct Opened {
        std::unique_ptr<SqlitePreferences> store;  // absent when even a new store cannot be made
        // Where a damaged file was moved before a new store was started in its place.
        std::optional<std::filesystem::path> setAside;
    };
    // Like open(), but a damaged file (not a database, corrupt) is moved aside under a dated name with
    // its journal files, never deleted, and a new, empty store is started in its place.
    static Opened openOrRecover(const std::filesystem::path& file);
    ~SqlitePreferences() override;

    bool has(std::string_view key) const override;
    std::optional<std::string> get(std::string_view key) const override;
    void set(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    bool flush() override;

    const std::filesystem::path& file() const { return file_; }

    // The default file: "<user data dir>/preferences.sqlite3".
    static std::filesystem::path defaultFile();

  private:
    SqlitePreferences(sqlite3* db, std::filesystem::path file);
    bool load();

    // How long a save waits for another process's lock; once a save found the store locked, the
    // next ones only try until one gets through.
    static constexpr int kLockWaitMs = 2000;
    static constexpr int kLockedOutWaitMs = 20;

    sqlite3* db_;
    bool lockedOut_ = false;
    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> values_;
    // Key -> new value, or nullopt for a removal, not yet flushed.
    std::map<std::string, std::optional<std::string>, std::less<>> pending_;
};

}  // namespace engine
