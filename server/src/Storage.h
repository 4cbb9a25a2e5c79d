#pragma once
// What the server keeps: accounts and their consent, sessions, used ID tokens, orders, the payment
// ledger and its store completions, saved game data, gift codes. Every operation is one atomic step
// and is safe to call from many threads and many server processes sharing one database.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Account {
    std::string id;
    std::string subject;
    std::string displayName;
    std::string consentPolicySet;  // "" when nothing was accepted
};

struct Order {
    std::string orderNo;
    std::string accountId;
    std::string productId;
    std::string status;  // "created", "pending", "cancelled", "paid"
    std::int64_t createdAt = 0;
};

/// One paid purchase; the token appears here only as its hash.
struct LedgerEntry {
    std::string tokenHash;
    std::string orderNo;
    std::string accountId;
    std::string productId;
    std::string storeOrderId;
    std::string reward;  // JSON text
    bool isFirstPurchase = false;
    std::int64_t paidAt = 0;
    // Completion with the store.
    bool completed = false;
    int completionAttempts = 0;
};

enum class PayOutcome {
    Recorded,         // this call recorded the payment
    AlreadyRecorded,  // the same token already paid this same order of this same account
    TokenUsed,        // the token paid another order or account
    OrderPaid,        // the order was paid by another token
    NoOrder,          // the order is gone or is not the caller's
};

struct PayResult {
    PayOutcome outcome = PayOutcome::NoOrder;
    std::optional<LedgerEntry> entry;  // the ledger row for Recorded and AlreadyRecorded
};

struct PendingCompletion {
    std::string tokenHash;
    std::string productId;
    std::string purchaseToken;
    std::string kind;  // "consume" or "acknowledge"
    int attempts = 0;
};

struct GiftCode {
    std::string code;
    std::string reward;  // JSON text
    std::int64_t maxUses = 0;
    std::int64_t uses = 0;
    std::int64_t expiresAt = 0;  // 0: never
    bool disabled = false;
    std::int64_t createdAt = 0;
};

enum class RedeemOutcome { Redeemed, Unknown, Disabled, Expired, Exhausted, AlreadyRedeemed };

struct RedeemResult {
    RedeemOutcome outcome = RedeemOutcome::Unknown;
    std::string reward;
};

struct GameData {
    std::string value;
    std::int64_t updatedAt = 0;
};

/// The connection pool as it stands; read without touching the database.
struct PoolStats {
    int size = 0;
    int inUse = 0;
    int waiting = 0;               // callers waiting for a connection
    std::uint64_t reconnects = 0;  // broken connections replaced
};

class Storage {
  public:
    virtual ~Storage() = default;

    /// A small write transaction: throws when the database cannot take writes now (gone, read-only,
    /// full disk), which is what readiness reports.
    virtual void probe() = 0;
    virtual PoolStats poolStats() = 0;
    /// Paid purchases whose completion with the store is still to be confirmed.
    virtual std::int64_t countPendingCompletions() = 0;

    /// Brings the schema to the newest version; safe when several processes start at once.
    virtual void migrate() = 0;
    virtual int schemaVersion() = 0;

    virtual std::optional<Account> findAccountBySubject(const std::string& subject) = 0;
    /// Creates the account for `subject` unless it exists; `created` tells which happened.
    virtual Account ensureAccount(const std::string& subject, const std::string& displayName,
                                  std::int64_t now, bool& created) = 0;
    virtual void updateAccount(const std::string& accountId, const std::string& displayName,
                               const std::string& consentPolicySet, std::int64_t now) = 0;

    /// False when the ID token (by hash) was used before.
    virtual bool useIdToken(const std::string& tokenHash, std::int64_t expiresAt) = 0;

    virtual void createSession(const std::string& tokenHash, const std::string& accountId, std::int64_t now,
                               std::int64_t expiresAt) = 0;
    /// The session's account, when it exists, is not revoked and has not expired.
    virtual std::optional<std::string> findSession(const std::string& tokenHash, std::int64_t now) = 0;
    virtual void revokeSession(const std::string& tokenHash) = 0;
    virtual void revokeAccountSessions(const std::string& accountId) = 0;

    virtual void createOrder(const Order& order) = 0;
    virtual std::optional<Order> findOrder(const std::string& orderNo) = 0;
    /// Only orders not yet paid change; a paid order keeps "paid".
    virtual void setOrderStatus(const std::string& orderNo, const std::string& status) = 0;

    /// Records a verified payment: the ledger row, the order marked paid and the store completion
    /// queued, all or nothing. The ledger holds each token and each order at most once.
    virtual PayResult recordPayment(const LedgerEntry& entry, const std::string& purchaseToken,
                                    const std::string& completionKind) = 0;
    virtual std::optional<LedgerEntry> findLedgerByToken(const std::string& tokenHash) = 0;
    virtual std::optional<LedgerEntry> findLedgerByOrder(const std::string& orderNo) = 0;
    virtual std::int64_t countLedger() = 0;

    virtual std::vector<PendingCompletion> dueCompletions(std::int64_t now, int limit) = 0;
    /// Completed: the raw token is forgotten.
    virtual void completeCompletion(const std::string& tokenHash, std::int64_t now) = 0;
    virtual void deferCompletion(const std::string& tokenHash, std::int64_t nextAt) = 0;

    virtual void saveGameData(const std::string& accountId, const std::string& key, const std::string& value,
                              std::int64_t now) = 0;
    virtual std::optional<GameData> loadGameData(const std::string& accountId, const std::string& key) = 0;

    /// Counts one attempt of `subject` against the limit `name` in the window `window` (for example
    /// the minute) and returns the attempts in that window so far, this one included. A later window
    /// starts again from one.
    virtual std::int64_t countAttempt(const std::string& name, const std::string& subject,
                                      std::int64_t window) = 0;

    /// False when the code exists already.
    virtual bool addGiftCode(const GiftCode& code) = 0;
    virtual std::vector<GiftCode> listGiftCodes() = 0;
    virtual bool disableGiftCode(const std::string& code) = 0;
    virtual RedeemResult redeemGiftCode(const std::string& code, const std::string& accountId,
                                        std::int64_t now) = 0;
};

/// Opens "sqlite:PATH" or "postgresql://..." (also "postgres://..."); throws StorageError.
std::unique_ptr<Storage> openStorage(const std::string& url, int poolSize);

}  // namespace server
