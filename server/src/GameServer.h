#pragma once
// The game's HTTP API: request checks, sessions, sign-in, recharge, game data, gift codes, legal
// documents. Every answer is the envelope {code, message, data}; business errors are HTTP 200
// with a non-zero code; 401 only when an authorised call has no valid session.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Clock.h"
#include "Config.h"
#include "HttpServer.h"
#include "Jwt.h"
#include "LegalLibrary.h"
#include "Metrics.h"
#include "Storage.h"
#include "StoreVerifier.h"

namespace server {

namespace codes {
constexpr int kOk = 0;
constexpr int kBadRequest = 1000;
constexpr int kBadSignature = 1001;
constexpr int kUnauthorized = 1002;
constexpr int kNotFound = 1004;
constexpr int kInternal = 1005;
constexpr int kIdTokenRejected = 2001;
constexpr int kTermsNotAccepted = 2002;
constexpr int kIdTokenUsed = 2003;
constexpr int kUnknownProduct = 3001;
constexpr int kOrderNotFound = 3002;
constexpr int kProductMismatch = 3003;
constexpr int kPurchaseNotFound = 3004;
constexpr int kPurchaseNotForOrder = 3005;
constexpr int kTokenUsed = 3006;
constexpr int kOrderPaidOtherwise = 3007;
constexpr int kStoreUnavailable = 3008;
constexpr int kPurchaseConsumed = 3009;
constexpr int kValueTooLarge = 4001;
constexpr int kBadKey = 4002;
constexpr int kCodeUnknown = 5001;
constexpr int kCodeUsed = 5002;
constexpr int kCodeExpired = 5003;
constexpr int kCodeExhausted = 5004;
constexpr int kCodeDisabled = 5005;
constexpr int kRateLimited = 5006;
}  // namespace codes

/// Completes paid purchases with the store (consume or acknowledge), retrying with back-off
/// until the store confirms. Works from the database, so a restart resumes where it stopped.
class CompletionWorker {
  public:
    CompletionWorker(Storage& storage, StoreVerifier& store, const Clock& clock);
    ~CompletionWorker();
    void start();
    void stop();
    void wake();
    /// One pass over the due completions; returns how many the store confirmed.
    int runOnce();
    /// Completions still to be confirmed, as of the last pass.
    std::int64_t backlog() const { return backlog_.load(); }

  private:
    Storage& storage_;
    StoreVerifier& store_;
    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    bool woken_ = false;
    std::atomic<std::int64_t> backlog_{0};
    std::thread thread_;
};

class GameServer {
  public:
    GameServer(const ServerConfig& config, Storage& storage, StoreVerifier& store, JwksCache& keys,
               const LegalLibrary& legal, const Clock& clock);

    HttpResponse handle(const HttpRequest& request);
    CompletionWorker& completions() { return completions_; }
    Metrics& metrics() { return metrics_; }
    /// Requests answered without the database (liveness, metrics): they need no worker.
    static bool answersWithoutDatabase(const HttpRequest& request);

  private:
    struct Call;
    using Route = nlohmann::ordered_json (GameServer::*)(Call&);

    nlohmann::ordered_json dispatch(Call& call);
    bool checkSignature(Call& call);
    bool authorise(Call& call);

    nlohmann::ordered_json authGoogle(Call& call);
    nlohmann::ordered_json legalBundle(Call& call);
    nlohmann::ordered_json rechargeCreate(Call& call);
    nlohmann::ordered_json rechargeSubmit(Call& call);
    nlohmann::ordered_json rechargeRecover(Call& call);
    nlohmann::ordered_json rechargeQuery(Call& call);
    nlohmann::ordered_json gameDataSave(Call& call);
    nlohmann::ordered_json gameDataLoad(Call& call);
    nlohmann::ordered_json redeem(Call& call);
    nlohmann::ordered_json health(Call& call);
    nlohmann::ordered_json ready(Call& call);
    nlohmann::ordered_json bare(Call& call);

    /// Verifies a purchase with the store and records it against `orderNo`; fills `data` for a
    /// paid, pending or cancelled answer, or sets the call's business error. The purchase's account
    /// tag must be `expectedTag`.
    bool settle(Call& call, const std::string& orderNo, const std::string& productId,
                const std::string& token, const std::string& expectedTag, nlohmann::ordered_json& data);
    nlohmann::ordered_json paidData(const LedgerEntry& entry) const;
    nlohmann::ordered_json alreadyPaidData() const;
    bool allowRedeem(const std::string& accountId);

    const ServerConfig& config_;
    Storage& storage_;
    StoreVerifier& store_;
    JwksCache& keys_;
    const LegalLibrary& legal_;
    const Clock& clock_;
    CompletionWorker completions_;
    Metrics metrics_;
};

}  // namespace server
