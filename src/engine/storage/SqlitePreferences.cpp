/*
 * Keeps a copy of the whole preferences table in memory and writes changes back to SQLite in
 * batches. open() prepares the connection, then load() copies the rows into values_, which answers
 * reads from then on, so later edits to the file by another process are not seen. set() and
 * remove() change values_ at once and queue the same change in pending_. flush() replays that
 * queue in one transaction and empties it only after the commit. openOrRecover() wraps open() and
 * retries on a fresh file once a damaged one has been moved away.
 */
#include "engine/storage/SqlitePreferences.h"

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/DamagedFile.h"
#include "engine/storage/Paths.h"

namespace engine {

namespace {
// The cause of a failure stays on the connection, where open() and flush() read it after this
// returns.
bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        log::error("Preferences: statement failed. sql={} error={}", sql, err ? err : "<null>");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Finalizes its statement on scope exit, because sqlite3_close() refuses a connection that still
// has statements. A failed prepare leaves stmt null, which tests false and is harmless to
// finalize.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};
}  // namespace

std::filesystem::path SqlitePreferences::defaultFile() {
    return userDataDir() / "preferences.sqlite3";
}

std::unique_ptr<SqlitePreferences> SqlitePreferences::open(const std::filesystem::path& file, bool* damaged) {
    if (damaged)
        *damaged = false;
    // The mask reduces an extended code to its primary one, so every variety of SQLITE_CORRUPT
    // matches. A locked or unwritable file is not reported as damage.
    auto markDamage = [damaged](sqlite3* db) {
        const int code = sqlite3_extended_errcode(db) & 0xff;
        if (damaged && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT))
            *damaged = true;
    };
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        log::error("Preferences: cannot open the store. path={} error={}", file.string(),
                   db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands back a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    // SQLite reads the file lazily, so one that is not a database is first noticed here, not in
    // sqlite3_open_v2(). The chain stops at the first failure, leaving that error for
    // markDamage().
    if (!exec(db, "PRAGMA journal_mode=WAL;") || !exec(db, "PRAGMA synchronous=FULL;") ||
        !exec(
            db,
            "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);")) {
        markDamage(db);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqlitePreferences> prefs(new SqlitePreferences(db, file));
    if (!prefs->load()) {
        // Must run before the return, which destroys prefs and closes db with it.
        markDamage(db);
        return nullptr;
    }
    return prefs;
}

SqlitePreferences::Opened SqlitePreferences::openOrRecover(const std::filesystem::path& file) {
    bool damaged = false;
    Opened opened;
    opened.store = open(file, &damaged);
    if (opened.store || !damaged)
        return opened;
    opened.setAside = setAsideDamaged(file);
    // Without a successful move the file stays where it is and no store is started over it.
    if (!opened.setAside)
        return opened;
    // The journals belong to the damaged file; left in place they would be replayed into the new one.
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        std::error_code ec;
        // The suffix goes after the full file name, as SQLite expects: "preferences.sqlite3-wal"
        // becomes the set-aside name plus "-wal", so the moved file still finds its journal.
        const std::filesystem::path j = file.string() + journal;
        if (std::filesystem::exists(j, ec))
            std::filesystem::rename(j, opened.setAside->string() + journal, ec);
    }
    opened.store = open(file);
    return opened;
}

SqlitePreferences::SqlitePreferences(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}

SqlitePreferences::~SqlitePreferences() {
    // Whoever watched the flushes may be gone before the store.
    setFlushObserver(nullptr);
    // Under a hold the changes are half of something; they are dropped rather than half-written.
    if (!flushHeld())
        flush();
    sqlite3_close(db_);
}

bool SqlitePreferences::load() {
    Statement st(db_, "SELECT key, value FROM preferences;");
    if (!st) {
        log::error("Preferences: cannot read the store. path={} error={}", file_.string(),
                   sqlite3_errmsg(db_));
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 1));
        // Asked for after the text, so the length is that of the UTF-8 form; it also keeps values
        // with embedded zero bytes whole.
        const int vlen = sqlite3_column_bytes(st.stmt, 1);
        values_[k ? k : ""] = std::string(v ? v : "", static_cast<std::size_t>(vlen));
    }
    if (rc != SQLITE_DONE) {
        log::error("Preferences: cannot read the store. path={} error={}", file_.string(),
                   sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool SqlitePreferences::has(std::string_view key) const {
    return values_.count(key) > 0;
}

std::optional<std::string> SqlitePreferences::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void SqlitePreferences::set(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    // One entry per key, so the last change wins: setting a key to 1, then 2, then removing it
    // leaves a single delete to flush.
    pending_[std::string(key)] = std::string(value);
}

void SqlitePreferences::remove(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    pending_[std::string(key)] = std::nullopt;
}

bool SqlitePreferences::flush() {
    if (flushHeld())
        return true;
    if (pending_.empty())
        return true;
    // A save waits a moment for a lock that another process holds briefly. While the store stays
    // locked out, later saves give up at once instead of freezing the game at every save point.
    sqlite3_busy_timeout(db_, lockedOut_ ? kLockedOutWaitMs : kLockWaitMs);
    // IMMEDIATE takes the write lock up front, so a competing writer shows up here, before any row
    // is touched. The first locked-out save waits up to 2000 ms and later ones 20 ms, until a
    // BEGIN succeeds or fails for another reason.
    if (!exec(db_, "BEGIN IMMEDIATE;")) {
        lockedOut_ = (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY;
        return flushed(false);
    }
    lockedOut_ = false;
    Statement upsert(db_,
                     "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value;");
    Statement del(db_, "DELETE FROM preferences WHERE key = ?1;");
    bool ok = upsert && del;
    for (const auto& [key, value] : pending_) {
        if (!ok)
            break;
        sqlite3_stmt* st = value ? upsert.stmt : del.stmt;
        // A statement that has been stepped must be reset before it accepts new bindings.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (value)
            sqlite3_bind_text(st, 2, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok) {
        log::error("Preferences: flush failed, changes kept for the next try. path={} error={}",
                   file_.string(), sqlite3_errmsg(db_));
        exec(db_, "ROLLBACK;");
        // pending_ is left as it was, so the next flush repeats the entire batch along with
        // anything changed since.
        return flushed(false);
    }
    if (!exec(db_, "COMMIT;")) {
        // A failed commit can leave the transaction open, and the next BEGIN would then be
        // refused.
        exec(db_, "ROLLBACK;");
        return flushed(false);
    }
    pending_.clear();
    return flushed(true);
}

}  // namespace engine
