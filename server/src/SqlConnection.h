#pragma once
// The thin layer the SQL storage runs on: one connection, bound parameters only, text results.
// Statements are written once with "?" placeholders; a backend rewrites them for its own dialect.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Storage.h"

namespace server {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlResult {
    std::vector<SqlRow> rows;
    std::int64_t changes = 0;
};

struct UniqueViolation : StorageError {
    using StorageError::StorageError;
};
/// The database asked for the transaction to be run again (lock conflict, serialisation failure).
struct RetryableConflict : StorageError {
    using StorageError::StorageError;
};
/// The connection broke before the statement's outcome was known; the next use opens it afresh.
struct ConnectionLost : StorageError {
    using StorageError::StorageError;
};

class SqlConnection {
  public:
    virtual ~SqlConnection() = default;
    virtual SqlResult exec(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Starts a transaction that will write.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// Serialises schema migration between processes (inside the migration's transaction).
    virtual void lockForMigration() = 0;
};

/// A fixed set of connections handed out one caller at a time.
class ConnectionPool {
  public:
    using Factory = std::function<std::unique_ptr<SqlConnection>()>;
    ConnectionPool(Factory factory, int size);

    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        ~Lease() { pool_.release(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlConnection* operator->() { return connection_.get(); }
        SqlConnection& operator*() { return *connection_; }

      private:
        ConnectionPool& pool_;
        std::unique_ptr<SqlConnection> connection_;
    };

    Lease acquire();
    PoolStats stats();

  private:
    void release(std::unique_ptr<SqlConnection> connection);
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    int size_ = 0;
    int waiting_ = 0;
};

std::unique_ptr<SqlConnection> openSqlite(const std::string& path);
/// Broken PostgreSQL connections replaced in this process so far.
std::uint64_t postgresReconnects();
std::unique_ptr<SqlConnection> openPostgres(const std::string& url);

}  // namespace server
