// Storage on SQL: one implementation of the rules for SQLite and PostgreSQL. Every check that
// decides money or a limit is either a unique key or a conditional update, so it holds across
// connections and processes without relying on the isolation level.
#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>

#include "Crypto.h"
#include "SqlConnection.h"

namespace server {

namespace {

// Each entry is one schema version; never edit a shipped entry, append a new one.
const std::vector<std::vector<std::string>> kMigrations = {
    {
        "CREATE TABLE accounts (id TEXT PRIMARY KEY, subject TEXT NOT NULL UNIQUE, display_name TEXT NOT "
        "NULL,"
        " consent_policy_set TEXT NOT NULL DEFAULT '', created_at BIGINT NOT NULL, updated_at BIGINT NOT "
        "NULL)",
        "CREATE TABLE used_id_tokens (token_hash TEXT PRIMARY KEY, expires_at BIGINT NOT NULL)",
        "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES "
        "accounts(id),"
        " created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX sessions_account ON sessions(account_id)",
        "CREATE TABLE orders (order_no TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id),"
        " product_id TEXT NOT NULL, status TEXT NOT NULL, created_at BIGINT NOT NULL)",
        "CREATE TABLE ledger (token_hash TEXT PRIMARY KEY, order_no TEXT NOT NULL UNIQUE REFERENCES "
        "orders(order_no),"
        " account_id TEXT NOT NULL, product_id TEXT NOT NULL, store_order_id TEXT NOT NULL, reward TEXT NOT "
        "NULL,"
        " is_first_purchase INTEGER NOT NULL, paid_at BIGINT NOT NULL)",
        "CREATE TABLE completions (token_hash TEXT PRIMARY KEY REFERENCES ledger(token_hash),"
        " product_id TEXT NOT NULL, purchase_token TEXT, kind TEXT NOT NULL, attempts INTEGER NOT NULL "
        "DEFAULT 0,"
        " next_at BIGINT NOT NULL, done_at BIGINT)",
        "CREATE INDEX completions_due ON completions(done_at, next_at)",
        "CREATE TABLE game_data (account_id TEXT NOT NULL REFERENCES accounts(id), data_key TEXT NOT NULL,"
        " value TEXT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (account_id, data_key))",
        "CREATE TABLE gift_codes (code TEXT PRIMARY KEY, reward TEXT NOT NULL, max_uses BIGINT NOT NULL,"
        " uses BIGINT NOT NULL DEFAULT 0, expires_at BIGINT NOT NULL, disabled INTEGER NOT NULL DEFAULT 0,"
        " created_at BIGINT NOT NULL)",
        "CREATE TABLE redemptions (code TEXT NOT NULL REFERENCES gift_codes(code), account_id TEXT NOT NULL,"
        " redeemed_at BIGINT NOT NULL, PRIMARY KEY (code, account_id))",
    },
    {
        // Limits counted per subject and time window, shared by every server on the database.
        "CREATE TABLE rate_windows (name TEXT NOT NULL, subject TEXT NOT NULL, window_start BIGINT NOT NULL,"
        " attempts BIGINT NOT NULL, PRIMARY KEY (name, subject))",
    },
};

std::string text(const SqlRow& row, std::size_t i) {
    return row.at(i).value_or("");
}
// NULL and empty text read as 0, which callers treat as "not set"; other text that is no number
// makes std::stoll throw.
std::int64_t number(const SqlRow& row, std::size_t i) {
    const auto& value = row.at(i);
    return value && !value->empty() ? std::stoll(*value) : 0;
}

// The order here is the order of the indexes in ledgerFrom(), so change both together. The
// prefixes are the aliases in ledgerWhere(). COALESCE turns a missing completion row, or one not
// done yet, into 0.
const char* kLedgerColumns =
    "l.token_hash, l.order_no, l.account_id, l.product_id, l.store_order_id, l.reward, l.is_first_purchase,"
    " l.paid_at, COALESCE(c.done_at, 0), COALESCE(c.attempts, 0)";

LedgerEntry ledgerFrom(const SqlRow& row) {
    LedgerEntry e;
    e.tokenHash = text(row, 0);
    e.orderNo = text(row, 1);
    e.accountId = text(row, 2);
    e.productId = text(row, 3);
    e.storeOrderId = text(row, 4);
    e.reward = text(row, 5);
    e.isFirstPurchase = number(row, 6) != 0;
    e.paidAt = number(row, 7);
    e.completed = number(row, 8) != 0;
    e.completionAttempts = static_cast<int>(number(row, 9));
    return e;
}

// Runs body in a write transaction and returns its result only after the commit. body can run
// several times, so anything it does outside the database must bear repeating. Its result is
// stored in a variable, so it must return a value; bodies with nothing to report return 0.
template <class F>
auto writeTransaction(ConnectionPool& pool, F&& body) {
    bool reconnected = false;
    for (int attempt = 0;; ++attempt) {
        auto c = pool.acquire();
        bool committing = false;
        try {
            c->beginWrite();
            auto result = body(*c);
            // Set before the commit is sent: from here on a lost connection no longer proves that
            // nothing was stored.
            committing = true;
            c->commit();
            return result;
        } catch (const RetryableConflict&) {
            c->rollback();
            // A conflict is retried at once on a newly acquired connection; the ninth conflict in
            // a row is passed on to the caller.
            if (attempt >= 8) {
                throw;
            }
        } catch (const ConnectionLost&) {
            // Lost before the commit was sent: nothing of it happened, so it runs once more. A commit
            // whose answer was lost may have happened, and only the caller can tell.
            c->rollback();
            if (committing || reconnected) {
                throw;
            }
            reconnected = true;
        } catch (...) {
            // Other errors, UniqueViolation among them, leave after the rollback. Callers that can
            // resolve a unique clash catch it outside and start a new transaction, because
            // PostgreSQL refuses further statements in one that had an error.
            c->rollback();
            throw;
        }
    }
}

class SqlStorage final : public Storage {
  public:
    // committers is how many group commits of saveGameData() may run at once. It is raised to at
    // least 1, since with 0 no save would ever be committed.
    SqlStorage(ConnectionPool::Factory factory, int poolSize, int committers)
        : pool_(std::move(factory), poolSize), committers_(std::max(1, committers)) {}

    // Applies the outstanding entries of kMigrations in one transaction, so a failing statement
    // leaves the old version and tables in place. The lock comes first: a second process waits,
    // then reads the version the first one wrote and finds nothing left to do.
    void migrate() override {
        writeTransaction(pool_, [](SqlConnection& c) {
            c.lockForMigration();
            c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            auto rows = c.exec("SELECT version FROM schema_version").rows;
            if (rows.empty()) {
                c.exec("INSERT INTO schema_version (version) VALUES (0)");
            }
            int version = rows.empty() ? 0 : static_cast<int>(number(rows[0], 0));
            // The stored version is the number of entries applied, and so also the index of the
            // next one. A database at 1 with two entries runs the entry at index 1 and is then at
            // 2.
            for (; version < static_cast<int>(kMigrations.size()); ++version) {
                for (const auto& statement : kMigrations[static_cast<std::size_t>(version)]) {
                    c.exec(statement);
                }
                c.exec("UPDATE schema_version SET version = ?", {std::int64_t{version + 1}});
            }
            return 0;
        });
    }

    // Writes a value onto itself, so it goes through connection, write and commit without changing
    // data, and throws if the database accepts only reads. It needs the table made by migrate().
    void probe() override {
        writeTransaction(pool_, [](SqlConnection& c) {
            c.exec("UPDATE schema_version SET version = version");
            return 0;
        });
    }

    PoolStats poolStats() override { return pool_.stats(); }

    std::int64_t countPendingCompletions() override {
        auto c = pool_.acquire();
        return number(c->exec("SELECT COUNT(*) FROM completions WHERE done_at IS NULL").rows.at(0), 0);
    }

    int schemaVersion() override {
        auto c = pool_.acquire();
        const auto rows = c->exec("SELECT version FROM schema_version").rows;
        return rows.empty() ? 0 : static_cast<int>(number(rows[0], 0));
    }

    std::optional<Account> findAccountBySubject(const std::string& subject) override {
        auto c = pool_.acquire();
        return accountWhere(*c, "subject", subject);
    }

    // Finds the account of subject or inserts it. An existing account comes back with its stored
    // name; displayName is used only for a new one. The unique key on subject decides between two
    // creators: the loser's insert throws, its transaction is rolled back, and the next of at most
    // three rounds reads the winner's row.
    Account ensureAccount(const std::string& subject, const std::string& displayName, std::int64_t now,
                          bool& created) override {
        created = false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                return writeTransaction(pool_, [&](SqlConnection& c) {
                    if (auto existing = accountWhere(c, "subject", subject)) {
                        return *existing;
                    }
                    Account account{"u_" + randomId(), subject, displayName, ""};
                    c.exec(
                        "INSERT INTO accounts (id, subject, display_name, created_at, updated_at) VALUES "
                        "(?,?,?,?,?)",
                        {account.id, subject, displayName, now, now});
                    created = true;
                    return account;
                });
            } catch (const UniqueViolation&) {
                // Another process created it at the same moment; the next round finds it.
            }
        }
        throw StorageError("account could not be created");
    }

    // An unknown account id changes no row and is not reported.
    void updateAccount(const std::string& accountId, const std::string& displayName,
                       const std::string& consentPolicySet, std::int64_t now) override {
        auto c = pool_.acquire();
        c->exec("UPDATE accounts SET display_name = ?, consent_policy_set = ?, updated_at = ? WHERE id = ?",
                {displayName, consentPolicySet, now, accountId});
    }

    // The primary key on token_hash lets the first caller win: it gets true, and a later one with
    // the same hash gets false, even when both arrive at once through different servers. Reading
    // first and inserting afterwards would let both pass.
    bool useIdToken(const std::string& tokenHash, std::int64_t expiresAt) override {
        auto c = pool_.acquire();
        try {
            c->exec("INSERT INTO used_id_tokens (token_hash, expires_at) VALUES (?, ?)",
                    {tokenHash, expiresAt});
            return true;
        } catch (const UniqueViolation&) {
            return false;
        }
    }

    void createSession(const std::string& tokenHash, const std::string& accountId, std::int64_t now,
                       std::int64_t expiresAt) override {
        auto c = pool_.acquire();
        c->exec("INSERT INTO sessions (token_hash, account_id, created_at, expires_at) VALUES (?,?,?,?)",
                {tokenHash, accountId, now, expiresAt});
    }

    // A session ends at its expiry time: with expires_at 1000 it is found at 999 but not at 1000.
    // Unknown, revoked and expired sessions all give nullopt, so the caller cannot tell them
    // apart.
    std::optional<std::string> findSession(const std::string& tokenHash, std::int64_t now) override {
        auto c = pool_.acquire();
        const auto rows =
            c->exec("SELECT account_id FROM sessions WHERE token_hash = ? AND revoked = 0 AND expires_at > ?",
                    {tokenHash, now})
                .rows;
        if (rows.empty()) {
            return std::nullopt;
        }
        return text(rows[0], 0);
    }

    void revokeSession(const std::string& tokenHash) override {
        auto c = pool_.acquire();
        c->exec("UPDATE sessions SET revoked = 1 WHERE token_hash = ?", {tokenHash});
    }

    void revokeAccountSessions(const std::string& accountId) override {
        auto c = pool_.acquire();
        c->exec("UPDATE sessions SET revoked = 1 WHERE account_id = ?", {accountId});
    }

    void createOrder(const Order& order) override {
        auto c = pool_.acquire();
        c->exec(
            "INSERT INTO orders (order_no, account_id, product_id, status, created_at) VALUES (?,?,?,?,?)",
            {order.orderNo, order.accountId, order.productId, order.status, order.createdAt});
    }

    std::optional<Order> findOrder(const std::string& orderNo) override {
        auto c = pool_.acquire();
        return orderWhere(*c, orderNo);
    }

    // Paid is final. The condition is part of the update itself, so a late status change cannot
    // undo what payOnce() committed. An order that is paid or unknown is left as it is, without an
    // error.
    void setOrderStatus(const std::string& orderNo, const std::string& status) override {
        auto c = pool_.acquire();
        c->exec("UPDATE orders SET status = ? WHERE order_no = ? AND status <> 'paid'", {status, orderNo});
    }

    // Records a payment at most once per purchase token and per order, repeating payOnce() in a
    // new transaction when a unique key is hit. There are up to four rounds; the loser of a race
    // normally finds the winner's row in its second and answers AlreadyRecorded, TokenUsed or
    // OrderPaid.
    PayResult recordPayment(const LedgerEntry& entry, const std::string& purchaseToken,
                            const std::string& completionKind) override {
        for (int attempt = 0;; ++attempt) {
            try {
                return writeTransaction(pool_, [&](SqlConnection& c) {
                    return payOnce(c, entry, purchaseToken, completionKind);
                });
            } catch (const UniqueViolation&) {
                // A concurrent payment of the same token or order committed first; the next round sees it.
                if (attempt >= 3) {
                    throw;
                }
            }
        }
    }

    std::optional<LedgerEntry> findLedgerByToken(const std::string& tokenHash) override {
        auto c = pool_.acquire();
        return ledgerWhere(*c, "l.token_hash", tokenHash);
    }

    std::optional<LedgerEntry> findLedgerByOrder(const std::string& orderNo) override {
        auto c = pool_.acquire();
        return ledgerWhere(*c, "l.order_no", orderNo);
    }

    std::int64_t countLedger() override {
        auto c = pool_.acquire();
        return number(c->exec("SELECT COUNT(*) FROM ledger").rows.at(0), 0);
    }

    // Returns unfinished completions whose time has come, longest overdue first. They are read,
    // not reserved, so a row comes back on the next call until completeCompletion() or
    // deferCompletion() changes it.
    std::vector<PendingCompletion> dueCompletions(std::int64_t now, int limit) override {
        auto c = pool_.acquire();
        const auto rows =
            c->exec(
                 "SELECT token_hash, product_id, purchase_token, kind, attempts FROM completions"
                 " WHERE done_at IS NULL AND next_at <= ? ORDER BY next_at LIMIT ?",
                 {now, std::int64_t{limit}})
                .rows;
        std::vector<PendingCompletion> due;
        for (const auto& row : rows) {
            due.push_back(
                {text(row, 0), text(row, 1), text(row, 2), text(row, 3), static_cast<int>(number(row, 4))});
        }
        return due;
    }

    // Clears the stored purchase token together with marking the row done. The done_at condition
    // keeps the first completion time when this is called twice. now must not be 0, which
    // ledgerFrom() reads as not completed.
    void completeCompletion(const std::string& tokenHash, std::int64_t now) override {
        auto c = pool_.acquire();
        c->exec(
            "UPDATE completions SET done_at = ?, purchase_token = NULL WHERE token_hash = ? AND done_at IS "
            "NULL",
            {now, tokenHash});
    }

    // attempts counts deferrals only: two deferrals and then a completion leave it at 2. A late
    // call does not reopen a finished completion.
    void deferCompletion(const std::string& tokenHash, std::int64_t nextAt) override {
        auto c = pool_.acquire();
        c->exec(
            "UPDATE completions SET attempts = attempts + 1, next_at = ? WHERE token_hash = ? AND done_at IS "
            "NULL",
            {nextAt, tokenHash});
    }

    // Group commit: saves that arrive while others are being committed wait and go together in the
    // next transaction, so many saves share one disk sync. A save returns only once its transaction
    // committed. Up to `committers_` transactions run at once (one for SQLite, which has one writer).
    void saveGameData(const std::string& accountId, const std::string& key, const std::string& value,
                      std::int64_t now) override {
        // Lives on this thread's stack and refers to the arguments, while another thread may be
        // committing it. That works only because this method does not return before done is set.
        PendingSave mine{accountId, key, value, now, nullptr, false};
        std::unique_lock lock(savesMutex_);
        pendingSaves_.push_back(&mine);
        // A thread here either becomes a committer or sleeps. With one committer: A commits alone
        // while B and C queue; A finishes and wakes both, B takes B and C in one transaction, and
        // C returns when that is done.
        while (!mine.done) {
            if (activeCommitters_ < committers_ && !pendingSaves_.empty()) {
                ++activeCommitters_;
                std::vector<PendingSave*> batch;
                // Takes all that is queued, in order of arrival. This thread's own save need not
                // be in it: another committer may hold it already, and this thread then commits
                // the later ones.
                batch.swap(pendingSaves_);
                // Unlocked during the database work so that new saves can queue for the next
                // batch. A failed transaction comes back through error; an exception passing this
                // point would leave activeCommitters_ raised and the batch's owners waiting.
                lock.unlock();
                commitSaves(batch);
                lock.lock();
                --activeCommitters_;
                for (auto* save : batch) {
                    // Set under the lock, and the last use of the pointer: once the lock is free
                    // the owner may return, and its PendingSave is gone.
                    save->done = true;
                }
                savesDone_.notify_all();
            } else {
                savesDone_.wait(lock);
            }
        }
        if (mine.error) {
            std::rethrow_exception(mine.error);
        }
    }

    std::optional<GameData> loadGameData(const std::string& accountId, const std::string& key) override {
        auto c = pool_.acquire();
        const auto rows =
            c->exec("SELECT value, updated_at FROM game_data WHERE account_id = ? AND data_key = ?",
                    {accountId, key})
                .rows;
        if (rows.empty()) {
            return std::nullopt;
        }
        return GameData{text(rows[0], 0), number(rows[0], 1)};
    }

    // Counts one attempt and returns the total for window in a single statement, so concurrent
    // callers get different numbers. A row at window 100 with 4 attempts goes to 5 for window 100,
    // but to 1 for window 101. The CASE compares with the old window_start, because the right-hand
    // sides see the row as it was before the update.
    std::int64_t countAttempt(const std::string& name, const std::string& subject,
                              std::int64_t window) override {
        auto c = pool_.acquire();
        const auto rows =
            c->exec(
                 "INSERT INTO rate_windows (name, subject, window_start, attempts) VALUES (?,?,?,1)"
                 " ON CONFLICT (name, subject) DO UPDATE SET attempts = CASE WHEN rate_windows.window_start ="
                 " excluded.window_start THEN rate_windows.attempts + 1 ELSE 1 END,"
                 " window_start = excluded.window_start RETURNING attempts",
                 {name, subject, window})
                .rows;
        return rows.empty() ? 0 : number(rows[0], 0);
    }

    // uses and disabled start at 0 whatever the argument carries. An existing code is left
    // unchanged and gives false.
    bool addGiftCode(const GiftCode& code) override {
        auto c = pool_.acquire();
        try {
            c->exec(
                "INSERT INTO gift_codes (code, reward, max_uses, uses, expires_at, disabled, created_at)"
                " VALUES (?,?,?,0,?,0,?)",
                {code.code, code.reward, code.maxUses, code.expiresAt, code.createdAt});
            return true;
        } catch (const UniqueViolation&) {
            return false;
        }
    }

    std::vector<GiftCode> listGiftCodes() override {
        auto c = pool_.acquire();
        std::vector<GiftCode> codes;
        for (const auto& row : c->exec("SELECT code, reward, max_uses, uses, expires_at, disabled, "
                                       "created_at FROM gift_codes ORDER BY code")
                                   .rows) {
            codes.push_back({text(row, 0), text(row, 1), number(row, 2), number(row, 3), number(row, 4),
                             number(row, 5) != 0, number(row, 6)});
        }
        return codes;
    }

    bool disableGiftCode(const std::string& code) override {
        auto c = pool_.acquire();
        // The change count covers matched rows, so a code that was already disabled gives true as
        // well; false means there is no such code.
        return c->exec("UPDATE gift_codes SET disabled = 1 WHERE code = ?", {code}).changes > 0;
    }

    // A unique clash means the same account redeemed the code at the same moment. The rollback
    // also takes back the raised use count, and the next round normally answers AlreadyRedeemed.
    RedeemResult redeemGiftCode(const std::string& code, const std::string& accountId,
                                std::int64_t now) override {
        for (int attempt = 0;; ++attempt) {
            try {
                return writeTransaction(
                    pool_, [&](SqlConnection& c) { return redeemOnce(c, code, accountId, now); });
            } catch (const UniqueViolation&) {
                if (attempt >= 3) {
                    throw;
                }
            }
        }
    }

  private:
    // One waiting call of saveGameData(), filled by position. The committing thread writes error
    // without the lock, which works because the owner reads it only after seeing done under
    // savesMutex_.
    struct PendingSave {
        const std::string& accountId;
        const std::string& key;
        const std::string& value;
        std::int64_t now;
        std::exception_ptr error;
        bool done;
    };

    static void saveOne(SqlConnection& c, const PendingSave& save) {
        c.exec(
            "INSERT INTO game_data (account_id, data_key, value, updated_at) VALUES (?,?,?,?)"
            " ON CONFLICT (account_id, data_key) DO UPDATE SET value = excluded.value, updated_at = "
            "excluded.updated_at",
            {save.accountId, save.key, save.value, save.now});
    }

    void commitSaves(const std::vector<PendingSave*>& batch) {
        // One write per row, the last to arrive of each (account, key), in key order: transactions
        // running side by side then take their row locks in one order and never deadlock.
        std::map<std::pair<std::string, std::string>, const PendingSave*> rows;
        for (const auto* save : batch) {
            // A later save replaces an earlier one of the same row. Saves a/x=1, b/x=2 and a/x=3
            // write two rows, with a/x=3; the first caller succeeds too, as its value was already
            // superseded.
            rows[{save->accountId, save->key}] = save;
        }
        try {
            writeTransaction(pool_, [&](SqlConnection& c) {
                for (const auto& [key, save] : rows) {
                    saveOne(c, *save);
                }
                return 0;
            });
            return;
        } catch (...) {
            // With a single save the error can only be its own, so there is nothing to separate.
            if (batch.size() == 1) {
                batch[0]->error = std::current_exception();
                return;
            }
        }
        // One bad save must not fail the others: each on its own, to find out which.
        for (auto* save : batch) {
            try {
                // Goes through the batch in arrival order, including saves the map had merged, so
                // the latest value that can be stored is written last.
                writeTransaction(pool_, [&](SqlConnection& c) {
                    saveOne(c, *save);
                    return 0;
                });
            } catch (...) {
                save->error = std::current_exception();
            }
        }
    }

    static std::string randomId() { return randomHex(16); }
    // Gives two hex digits per byte, 32 for 16. SHA-256 has 64 digits, so bytes must not exceed
    // 32.
    static std::string randomHex(int bytes) {
        return sha256Hex(randomToken(static_cast<std::size_t>(bytes)))
            .substr(0, static_cast<std::size_t>(bytes) * 2);
    }

    // column becomes part of the SQL text, so it must be a literal from this code; value is bound.
    static std::optional<Account> accountWhere(SqlConnection& c, const char* column,
                                               const std::string& value) {
        const auto rows =
            c.exec(fmt::format("SELECT id, subject, display_name, consent_policy_set FROM accounts"
                               " WHERE {} = ?",
                               column),
                   {value})
                .rows;
        if (rows.empty()) {
            return std::nullopt;
        }
        return Account{text(rows[0], 0), text(rows[0], 1), text(rows[0], 2), text(rows[0], 3)};
    }

    static std::optional<Order> orderWhere(SqlConnection& c, const std::string& orderNo) {
        const auto rows =
            c.exec(
                 "SELECT order_no, account_id, product_id, status, created_at FROM orders WHERE order_no = ?",
                 {orderNo})
                .rows;
        if (rows.empty()) {
            return std::nullopt;
        }
        return Order{text(rows[0], 0), text(rows[0], 1), text(rows[0], 2), text(rows[0], 3),
                     number(rows[0], 4)};
    }

    // The left join still finds a ledger row without a completion. column needs its l. prefix,
    // because token_hash exists in both tables.
    static std::optional<LedgerEntry> ledgerWhere(SqlConnection& c, const char* column,
                                                  const std::string& value) {
        const auto rows =
            c.exec(fmt::format("SELECT {} FROM ledger l LEFT JOIN completions c ON c.token_hash ="
                               " l.token_hash WHERE {} = ?",
                               kLedgerColumns, column),
                   {value})
                .rows;
        if (rows.empty()) {
            return std::nullopt;
        }
        return ledgerFrom(rows[0]);
    }

    // Runs inside the caller's transaction and either reports why nothing is to be written or
    // writes three things together: the ledger row, the paid status and the pending completion.
    // The token is checked before the order, so a repeated call is recognised first. The reads
    // only pick the answer; the unique keys on token_hash and order_no prevent a double payment.
    static PayResult payOnce(SqlConnection& c, const LedgerEntry& entry, const std::string& purchaseToken,
                             const std::string& completionKind) {
        PayResult result;
        if (auto byToken = ledgerWhere(c, "l.token_hash", entry.tokenHash)) {
            // A repeat of the same payment gets the stored entry back, with its original reward
            // and first-purchase flag. A token recorded for another order, account or product
            // gives TokenUsed without the entry.
            const bool same = byToken->orderNo == entry.orderNo && byToken->accountId == entry.accountId &&
                              byToken->productId == entry.productId;
            result.outcome = same ? PayOutcome::AlreadyRecorded : PayOutcome::TokenUsed;
            if (same) {
                result.entry = byToken;
            }
            return result;
        }
        const auto order = orderWhere(c, entry.orderNo);
        // An order of another account or product is answered like a missing one.
        if (!order || order->accountId != entry.accountId || order->productId != entry.productId) {
            result.outcome = PayOutcome::NoOrder;
            return result;
        }
        if (auto byOrder = ledgerWhere(c, "l.order_no", entry.orderNo)) {
            // Read committed: the same token may have been committed between the two reads.
            const bool same = byOrder->tokenHash == entry.tokenHash && byOrder->accountId == entry.accountId;
            result.outcome = same ? PayOutcome::AlreadyRecorded : PayOutcome::OrderPaid;
            if (same) {
                result.entry = byOrder;
            }
            return result;
        }
        LedgerEntry row = entry;
        // Counted before the insert below, or the new row would count itself. The flag passed in
        // by the caller is overwritten.
        row.isFirstPurchase =
            number(c.exec("SELECT COUNT(*) FROM ledger WHERE account_id = ?", {entry.accountId}).rows.at(0),
                   0) == 0;
        // Must precede the completion row, which references it. A concurrent payment that got past
        // the reads fails here on a unique key, and recordPayment() starts again.
        c.exec(
            "INSERT INTO ledger (token_hash, order_no, account_id, product_id, store_order_id, reward,"
            " is_first_purchase, paid_at) VALUES (?,?,?,?,?,?,?,?)",
            {row.tokenHash, row.orderNo, row.accountId, row.productId, row.storeOrderId, row.reward,
             std::int64_t{row.isFirstPurchase ? 1 : 0}, row.paidAt});
        c.exec("UPDATE orders SET status = 'paid' WHERE order_no = ?", {row.orderNo});
        // next_at is the payment time, so the completion is due at once. The purchase token is
        // kept here until completeCompletion() clears it.
        c.exec(
            "INSERT INTO completions (token_hash, product_id, purchase_token, kind, attempts, next_at)"
            " VALUES (?,?,?,?,0,?)",
            {row.tokenHash, row.productId, purchaseToken, completionKind, row.paidAt});
        result.outcome = PayOutcome::Recorded;
        result.entry = row;
        return result;
    }

    // The order of the checks sets which answer wins when several apply: unknown, disabled,
    // expired, already redeemed, exhausted.
    static RedeemResult redeemOnce(SqlConnection& c, const std::string& code, const std::string& accountId,
                                   std::int64_t now) {
        RedeemResult result;
        const auto rows =
            c.exec("SELECT reward, max_uses, uses, expires_at, disabled FROM gift_codes WHERE code = ?",
                   {code})
                .rows;
        if (rows.empty()) {
            result.outcome = RedeemOutcome::Unknown;
            return result;
        }
        const auto& row = rows[0];
        if (number(row, 4) != 0) {
            result.outcome = RedeemOutcome::Disabled;
            return result;
        }
        const auto expiresAt = number(row, 3);
        // 0 means no expiry. A code with expires_at 1000 still works at 999 and is expired at
        // 1000.
        if (expiresAt != 0 && expiresAt <= now) {
            result.outcome = RedeemOutcome::Expired;
            return result;
        }
        if (!c.exec("SELECT 1 FROM redemptions WHERE code = ? AND account_id = ?", {code, accountId})
                 .rows.empty()) {
            result.outcome = RedeemOutcome::AlreadyRedeemed;
            return result;
        }
        // Check and increment are one statement, so the limit holds between concurrent callers: at
        // 9 of 10 uses, one of two gets a changed row and the other none. max_uses 0 means
        // unlimited. The AlreadyRedeemed check comes first so that a repeat call uses up nothing.
        const auto changed =
            c.exec(
                 "UPDATE gift_codes SET uses = uses + 1 WHERE code = ? AND (max_uses = 0 OR uses < max_uses)",
                 {code})
                .changes;
        if (changed == 0) {
            result.outcome = RedeemOutcome::Exhausted;
            return result;
        }
        c.exec("INSERT INTO redemptions (code, account_id, redeemed_at) VALUES (?,?,?)",
               {code, accountId, now});
        result.outcome = RedeemOutcome::Redeemed;
        result.reward = text(row, 0);
        return result;
    }

    ConnectionPool pool_;
    const int committers_;
    // Guards pendingSaves_, activeCommitters_ and the done flags.
    std::mutex savesMutex_;
    std::condition_variable savesDone_;
    // Points to saves on the stacks of waiting threads, in arrival order; not owned.
    std::vector<PendingSave*> pendingSaves_;
    int activeCommitters_ = 0;
};

}  // namespace

// Chooses the backend by the address prefix. "sqlite:data/game.db" opens data/game.db with one
// committer; a PostgreSQL address gets 4 committers for a pool of 8 and still 1 for a pool of 1.
// No tables are created here, so the caller runs migrate() before using them.
std::unique_ptr<Storage> openStorage(const std::string& url, int poolSize) {
    std::unique_ptr<Storage> storage;
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) {
            throw StorageError("sqlite: needs a file path");
        }
        storage = std::make_unique<SqlStorage>([path] { return openSqlite(path); }, poolSize, 1);
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        // Several transactions at once: the database shares one WAL flush among the commits it finds.
        storage = std::make_unique<SqlStorage>([url] { return openPostgres(url); }, poolSize,
                                               std::max(1, poolSize / 2));
    } else {
        throw StorageError("unknown database address (expected sqlite:PATH or postgresql://...)");
    }
    return storage;
}

}  // namespace server
