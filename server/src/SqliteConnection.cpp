/*
 * Keeps a fixed set of SQL connections for callers to share and implements such a connection on
 * SQLite. The pool builds its connections up front; acquire() takes one out or blocks until
 * release() puts one back, with the idle list and counters guarded by one mutex. In the SQLite
 * class, exec() is the central path: it checks the watched files, fetches a cached statement,
 * binds, steps and turns failures into typed exceptions. Transactions are begun and committed
 * through that same path.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>

#include "SqlConnection.h"

namespace server {

// A size of 0 or -3 still yields one connection, since acquire() on an empty pool would wait
// forever. The total is fixed from here on.
ConnectionPool::ConnectionPool(Factory factory, int size) {
    for (int i = 0; i < std::max(1, size); ++i) {
        idle_.push_back(factory());
    }
    size_ = static_cast<int>(idle_.size());
}

ConnectionPool::Lease ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // The wait gives up the mutex while blocked, so release() can get in, and rechecks the idle
    // list on waking. waiting_ therefore counts blocked callers whenever stats() holds the lock.
    available_.wait(lock, [this] { return !idle_.empty(); });
    --waiting_;
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
}

PoolStats ConnectionPool::stats() {
    std::lock_guard lock(mutex_);
    PoolStats stats;
    stats.size = size_;
    stats.inUse = size_ - static_cast<int>(idle_.size());
    stats.waiting = waiting_;
    stats.reconnects = postgresReconnects();
    return stats;
}

void ConnectionPool::release(std::unique_ptr<SqlConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    // Notifying after the lock is dropped lets the woken thread take the mutex without blocking on
    // this one.
    available_.notify_one();
}

namespace {

// Opened with NOMUTEX, so SQLite does no locking on the handle: one thread at a time may use a
// connection.
class SqliteConnection final : public SqlConnection {
  public:
    explicit SqliteConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle that carries the message and must be closed;
            // it is null only when SQLite could not allocate one.
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open SQLite database: " + message);
        }
        sqlite3_busy_timeout(db_, 10000);
        // The database file is never memory-mapped (a mapped read of a failing file is a SIGBUS, not
        // an error). The write-ahead log's shared index is a mapped file all the same, so every
        // statement first checks that none of the files was made immutable under us: a mapped
        // write into one is a SIGBUS too, and the caller gets an error instead.
        exec("PRAGMA mmap_size=0", {});
        exec("PRAGMA journal_mode=WAL", {});
        exec("PRAGMA synchronous=FULL", {});
        exec("PRAGMA foreign_keys=ON", {});
        exec("SELECT 1 FROM sqlite_master LIMIT 1", {});  // a read opens the log and its index
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const int fd = ::open((path + suffix).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                watched_.push_back(fd);
            }
        }
    }

    ~SqliteConnection() override {
        for (const int fd : watched_) {
            ::close(fd);
        }
        // Statements go before the handle, because sqlite3_close refuses to close while any remain
        // unfinalized.
        for (auto& [sql, statement] : statements_) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }

    SqlResult exec(const std::string& sql, const std::vector<SqlValue>& params) override {
        refuseImmutableFiles();
        sqlite3_stmt* statement = prepare(sql);
        // A cached statement keeps its old bindings through a reset, so both calls are needed; a
        // parameter left unbound then reads as NULL.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] binds to index 1.
            const int index = static_cast<int>(i) + 1;
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                sqlite3_bind_int64(statement, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement, index);
            }
        }
        SqlResult result;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                SqlRow row;
                const int columns = sqlite3_column_count(statement);
                for (int c = 0; c < columns; ++c) {
                    if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                        row.emplace_back(std::nullopt);
                    } else {
                        // Text is fetched before its byte count, so the count fits the converted
                        // value: integer 42 arrives as "42" with length 2.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        row.emplace_back(
                            std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                    }
                }
                result.rows.push_back(std::move(row));
                continue;
            }
            if (rc == SQLITE_DONE) {
                break;
            }
            // Code and message are copied before the reset, which may overwrite them.
            const int extended = sqlite3_extended_errcode(db_);
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_reset(statement);
            if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
                throw UniqueViolation(message);
            }
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                throw RetryableConflict(message);
            }
            throw StorageError("SQLite: " + message);
        }
        // SELECT leaves this counter untouched, so it is meaningful only after INSERT, UPDATE or
        // DELETE.
        result.changes = sqlite3_changes(db_);
        sqlite3_reset(statement);
        return result;
    }

    // IMMEDIATE takes the write lock at once, so two writers never both hold a read lock and deadlock.
    void beginWrite() override { exec("BEGIN IMMEDIATE", {}); }
    void commit() override { exec("COMMIT", {}); }
    void rollback() override {
        // Outside a transaction, or after SQLite has rolled back by itself, this does nothing.
        // Calling sqlite3_exec directly skips the file check and throws nothing.
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    void lockForMigration() override {}

  private:
    void refuseImmutableFiles() const {
        for (const int fd : watched_) {
            int flags = 0;
            // Flags are read afresh on each call, so a change shows at the next statement, reads
            // included. Where the filesystem cannot report flags, the file passes.
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
                throw StorageError("SQLite: a database file was made immutable; writes are refused");
            }
        }
    }

    // Statements are cached by exact text until the connection closes, so values belong in params,
    // not in the SQL. Only the first statement of a string is compiled.
    sqlite3_stmt* prepare(const std::string& sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) {
            return it->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK) {
            throw StorageError(std::string("SQLite prepare: ") + sqlite3_errmsg(db_));
        }
        statements_.emplace(sql, statement);
        return statement;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
    std::vector<int> watched_;  // the database, its log and the log's index, opened to read their flags
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace server
