/*
 * Implements SqlConnection on libpq. A statement given to exec() goes through ensureConnected(),
 * is prepared once per session under a short name, runs with its parameters as text, and ends in
 * collect(), which turns the result into rows or into the StorageError type that callers act on. A
 * broken connection is reset in place, which loses the prepared statements and any open
 * transaction, so only work outside a transaction is repeated here.
 */
#include <libpq-fe.h>

#include <atomic>
#include <cstring>
#include <map>

#include "SqlConnection.h"

namespace server {

namespace {

std::atomic<std::uint64_t> replaced{0};

// "?" placeholders become "$1", "$2", ... (no statement of ours has a "?" inside a literal).
std::string toDollarPlaceholders(const std::string& sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2", so parameters are matched by the order of the
    // question marks.
    std::string out;
    int index = 0;
    for (char c : sql) {
        if (c == '?') {
            out += "$" + std::to_string(++index);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

class PostgresConnection final : public SqlConnection {
  public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // The message is copied first because PQfinish frees it. The destructor does not run
            // when a constructor throws, so the connection is freed here.
            PQfinish(conn_);
            conn_ = nullptr;
            throw StorageError("cannot connect to PostgreSQL: " + message);
        }
        PQclear(PQexec(conn_, "SET client_min_messages TO warning"));
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlResult exec(const std::string& sql, const std::vector<SqlValue>& params) override {
        // Outside a transaction a statement whose connection broke is run once more on a fresh one:
        // after a database restart every pooled connection is stale, and each would fail one call.
        const bool alone = PQtransactionStatus(conn_) == PQTRANS_IDLE || PQstatus(conn_) != CONNECTION_OK;
        try {
            return execOnce(sql, params);
        } catch (const ConnectionLost&) {
            // Inside a transaction the earlier statements went with the connection, so repeating
            // this one alone would apply only part of the work.
            if (!alone) {
                throw;
            }
        }
        return execOnce(sql, params);
    }

    void beginWrite() override {
        try {
            simple("BEGIN");
        } catch (const ConnectionLost&) {
            simple("BEGIN");
        }
    }
    void commit() override { simple("COMMIT"); }
    void rollback() override {
        // The result is dropped, so a rollback on a broken connection does not replace the error
        // the caller is handling.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PQclear(PQexec(conn_, "ROLLBACK"));
        }
    }
    // The advisory lock is held until the transaction ends; servers exclude each other only while
    // they use the same key.
    void lockForMigration() override { simple("SELECT pg_advisory_xact_lock(734091)"); }

  private:
    void ensureConnected() {
        if (PQstatus(conn_) == CONNECTION_OK) {
            return;
        }
        PQreset(conn_);
        // Prepared statements belong to the old session; a name kept from it would be unknown to
        // the new one.
        statements_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw ConnectionLost(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_));
        }
        ++replaced;
        PQclear(PQexec(conn_, "SET client_min_messages TO warning"));
    }

    SqlResult execOnce(const std::string& sql, const std::vector<SqlValue>& params) {
        ensureConnected();
        const std::string& name = prepare(sql);
        // Sized up front so the strings never move and the pointers in values stay valid. A null
        // pointer sends SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        PGresult* res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                       nullptr, nullptr, 0);
        return collect(res);
    }

    void simple(const char* sql) {
        ensureConnected();
        collect(PQexec(conn_, sql));
    }

    SqlResult collect(PGresult* res) {
        const auto status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            const std::string code = state ? state : "";
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            // Checked before the SQLSTATE, because a lost connection decides whether callers may
            // run the work again.
            if (PQstatus(conn_) != CONNECTION_OK) {
                throw ConnectionLost("PostgreSQL connection lost: " + message);
            }
            if (code == "23505") {
                throw UniqueViolation(message);
            }
            // 40001 is a serialisation failure and 40P01 a deadlock; for both, the whole
            // transaction has to be run again.
            if (code == "40001" || code == "40P01") {
                throw RetryableConflict(message);
            }
            throw StorageError("PostgreSQL: " + message);
        }
        SqlResult result;
        const int rows = PQntuples(res);
        const int columns = PQnfields(res);
        for (int r = 0; r < rows; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
                }
            }
            result.rows.push_back(std::move(row));
        }
        const char* affected = PQcmdTuples(res);
        // PQcmdTuples gives an empty string for statements such as CREATE TABLE, which counts as 0
        // changes.
        result.changes = affected && *affected ? std::stoll(affected) : 0;
        PQclear(res);
        return result;
    }

    const std::string& prepare(const std::string& sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) {
            return it->second;
        }
        // Names count up from q1. The entry is added only after the prepare succeeded, so a failed
        // one leaves its name free.
        const std::string name = "q" + std::to_string(statements_.size() + 1);
        PGresult* res = PQprepare(conn_, name.c_str(), toDollarPlaceholders(sql).c_str(), 0, nullptr);
        collect(res);
        return statements_.emplace(sql, name).first->second;
    }

    PGconn* conn_ = nullptr;
    std::map<std::string, std::string> statements_;
};

}  // namespace

std::uint64_t postgresReconnects() {
    return replaced.load();
}

std::unique_ptr<SqlConnection> openPostgres(const std::string& url) {
    return std::make_unique<PostgresConnection>(url);
}

}  // namespace server
