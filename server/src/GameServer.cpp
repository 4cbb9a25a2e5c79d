/*
 * Answers the game client's HTTP requests: sign-in, legal texts, purchases, saved games and gift
 * codes, plus health and metrics probes. handle() wraps each request in a Call, and dispatch()
 * finds the endpoint, checks signature and session, and runs a handler, which returns data or
 * records a failure in the Call; handle() then builds the JSON envelope from both. Payments pass
 * through settle(), which asks the store, records the purchase in storage and wakes the
 * CompletionWorker. That worker acknowledges or consumes recorded purchases on its own thread, so
 * a client's answer does not wait for this step. Storage is the state shared by the handlers and
 * the worker.
 */
#include "GameServer.h"

#include <csignal>
#include <ctime>

#include <spdlog/spdlog.h>
#include <boost/beast/http.hpp>

#include "Crypto.h"
#include "HttpClient.h"
#include "Products.h"

namespace server {

namespace http = boost::beast::http;
using nlohmann::json;
using nlohmann::ordered_json;

// The state of one request, passed by reference through the checks and the handler. It refers to
// the request instead of copying it, so it must not outlive it. handle() fills it by position, so
// a field added or moved here must be matched there. accountId stays empty until authorise() or
// authGoogle() sets it.
struct GameServer::Call {
    const HttpRequest& request;
    std::string path;
    std::map<std::string, std::string> query;
    json body;
    std::string accountId;
    std::string route = "other";  // the metrics label: a known path, never the raw target
    int code = codes::kOk;
    std::string message;
    http::status status = http::status::ok;

    // Records the failure and returns null, so a handler can end with "return call.fail(...)".
    // Without an explicit HTTP status the answer goes out as 200, and the client learns of the
    // refusal from the envelope's code alone.
    ordered_json fail(int errorCode, std::string text, http::status httpStatus = http::status::ok) {
        code = errorCode;
        message = std::move(text);
        status = httpStatus;
        return nullptr;
    }
};

namespace {

constexpr std::size_t kMaxFieldLength = 8192;
// The status of every submit or recover of a purchase after the one answered "paid".
constexpr const char* kAlreadyPaid = "already_paid";

/// A string member of the request body: absent or null give "", any other type is refused.
bool field(const json& body, const char* name, std::string& out) {
    // Cleared first, so an absent or null member cannot leave the caller's earlier text in place.
    out.clear();
    if (!body.contains(name) || body[name].is_null()) {
        return true;
    }
    if (!body[name].is_string()) {
        return false;
    }
    out = body[name].get<std::string>();
    // An oversized string is already in out when this returns false, so callers must test the
    // result before using it.
    return out.size() <= kMaxFieldLength;
}

// Formats Unix seconds as UTC: 0 gives "1970-01-01T00:00:00Z". gmtime_r writes into the local tm,
// where gmtime would share one static buffer between handler threads.
std::string isoTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Strips spaces, tabs and line ends from both ends. Text with nothing else in it returns early,
// because find_first_not_of then gives npos, which is no valid start for substr. For "  ab " first
// is 2 and the last kept position is 3, so the length is 3 - 2 + 1 = 2.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Accepts 1 to 64 bytes. The loop takes each byte as unsigned char because isalnum is undefined
// for negative values, which a plain char can hold for non-ASCII bytes.
bool validKey(const std::string& key) {
    if (key.empty() || key.size() > 64) {
        return false;
    }
    for (unsigned char c : key) {
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// Parses with exceptions turned off: text that is not valid JSON comes back as null, so one
// unreadable stored reward does not turn the whole answer into an error.
ordered_json parseStoredJson(const std::string& text) {
    auto value = ordered_json::parse(text, nullptr, false);
    return value.is_discarded() ? ordered_json() : value;
}

}  // namespace

// Keeps references only, so the storage, store and clock must outlive the worker and its thread.
CompletionWorker::CompletionWorker(Storage& storage, StoreVerifier& store, const Clock& clock)
    : storage_(storage), store_(store), clock_(clock) {}

// Destroying a std::thread that is still joinable terminates the process, so the thread is joined
// first.
CompletionWorker::~CompletionWorker() {
    stop();
}

// Runs one pass at once, then another after each wake() or at the latest after 5 seconds. The
// mutex is released during a pass, so wake() and stop() never wait for a store call to take it.
// Call it once only: assigning to a std::thread that is still joinable terminates the process.
void CompletionWorker::start() {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            // An exception leaving the thread function would end the process. Here the failed pass
            // is logged, and the next round tries again.
            try {
                runOnce();
            } catch (const std::exception& e) {
                spdlog::warn("store completion pass failed: {}", e.what());
            }
            lock.lock();
            // The predicate is tested before sleeping, so a wake() that arrived during the pass
            // starts the next one immediately. Several wakes in that time merge into one pass.
            cv_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_ || woken_; });
            woken_ = false;
        }
    });
}

void CompletionWorker::stop() {
    {
        // The flag changes under the mutex so that the worker cannot miss it between testing its
        // predicate and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // Waits for a pass already running to end. The joinable test lets the destructor call stop()
    // again after an explicit stop, or when start() was never called.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CompletionWorker::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

// Works through the completions that are due and returns how many the store confirmed. backlog_ is
// recounted at the start of each pass and then lowered per confirmation, so deferred entries stay
// in it.
int CompletionWorker::runOnce() {
    int confirmed = 0;
    backlog_ = storage_.countPendingCompletions();
    for (const auto& due : storage_.dueCompletions(clock_.now(), 20)) {
        const bool ok = due.kind == "acknowledge" ? store_.acknowledge(due.productId, due.purchaseToken)
                                                  : store_.consume(due.productId, due.purchaseToken);
        if (ok) {
            // The entry is closed only after the store has confirmed. A crash between the two
            // steps leaves it pending, so the completion is attempted again instead of being lost.
            storage_.completeCompletion(due.tokenHash, clock_.now());
            ++confirmed;
            --backlog_;
        } else {
            // Back off 5 s, 10 s, 20 s ... up to 10 minutes between attempts; never give up.
            const std::int64_t delay =
                std::min<std::int64_t>(600, std::int64_t{5} << std::min(due.attempts, 7));
            // With 0 earlier attempts the delay is 5 s, with 6 it is 320 s; from 7 on the shift
            // stays at 7 and the resulting 640 is cut to 600. Without the limit on the shift, a
            // long outage would push it past the width of the integer.
            storage_.deferCompletion(due.tokenHash, clock_.now() + delay);
            spdlog::warn("store completion deferred product={} attempts={}", due.productId, due.attempts + 1);
        }
    }
    return confirmed;
}

// completions_ is built from the constructor's parameters, not from the members, so it does not
// depend on the order in which the members are declared. The worker's thread is not started here.
GameServer::GameServer(const ServerConfig& config, Storage& storage, StoreVerifier& store, JwksCache& keys,
                       const LegalLibrary& legal, const Clock& clock)
    : config_(config),
      storage_(storage),
      store_(store),
      keys_(keys),
      legal_(legal),
      clock_(clock),
      completions_(storage, store, clock) {}

// Turns every outcome of dispatch() into one response shape with code, message and data, then logs
// it and counts it in the metrics.
HttpResponse GameServer::handle(const HttpRequest& request) {
    // The steady clock, because a correction of the system time during the request would distort
    // the measured duration.
    const auto started = std::chrono::steady_clock::now();
    const std::string_view target = request.target();
    const auto question = target.find('?');
    Call call{request,         std::string(target.substr(0, question)), {}, {}, {}, "other", codes::kOk, {},
              http::status::ok};
    // Without a '?' the position is npos: the substr above then took the whole target as the path,
    // and the query stays empty.
    if (question != std::string_view::npos) {
        call.query = parseQueryString(target.substr(question + 1));
    }
    ordered_json data;
    // The JSON exceptions derive from std::exception, so their handler has to come first; in the
    // other order a badly shaped body would be answered as a server error.
    try {
        data = dispatch(call);
    } catch (const nlohmann::json::exception& e) {
        // A body of a shape no handler expected: the caller's mistake, not the server's.
        spdlog::warn("request refused path={} error={}", call.path, e.what());
        data =
            call.fail(codes::kBadRequest, "The request body has the wrong shape.", http::status::bad_request);
    } catch (const std::exception& e) {
        spdlog::error("request failed path={} error={}", call.path, e.what());
        data = call.fail(codes::kInternal, "Internal server error.", http::status::internal_server_error);
    }
    ordered_json envelope;
    envelope["code"] = call.code;
    envelope["message"] = call.message;
    // Data goes out only with kOk. After a failure the member is still present, as null.
    envelope["data"] = call.code == codes::kOk ? data : ordered_json();
    HttpResponse response{call.status, request.version()};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    // dispatch() returns only null for an accepted scrape, and the text is rendered here in place
    // of the envelope. A refused scrape keeps the normal JSON answer.
    if (call.path == "/metrics" && call.code == codes::kOk) {
        response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        response.body() = metrics_.render();
    } else {
        // dump() throws on text that is not valid UTF-8, and it runs after the try block above, so
        // handlers must put only whole UTF-8 strings into data and message.
        response.body() = envelope.dump();
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    // The path only: query strings and bodies may carry identifiers that do not belong in a log.
    spdlog::info("request method={} path={} status={} code={} ms={:.2f} account={}",
                 std::string(request.method_string()), call.path, static_cast<int>(call.status), call.code,
                 static_cast<double>(micros) / 1000.0, call.accountId.empty() ? "-" : call.accountId);
    // The label is call.route, which stays "other" for unknown paths, so arbitrary request paths
    // cannot create new metric series.
    metrics_.observe(call.route, static_cast<int>(call.status), static_cast<double>(micros) / 1e6);
    return response;
}

// Runs the checks in a fixed order: path, method, signature, body, session, handler. Each step
// relies on those before it; handlers may assume a signed request, an object as body for POST, and
// a set accountId where the table says authorised.
ordered_json GameServer::dispatch(Call& call) {
    struct Endpoint {
        const char* path;
        http::verb verb;
        bool authorised;
        Route route;
    };
    // One row per endpoint; a new one needs only its row and its handler. The two rows with false
    // need a signature but no session, since a client uses them before it has one.
    static const Endpoint kEndpoints[] = {
        {"/api/v1/auth/google", http::verb::post, false, &GameServer::authGoogle},
        {"/api/v1/legal/login-bundle", http::verb::get, false, &GameServer::legalBundle},
        {"/api/v1/recharge/create", http::verb::post, true, &GameServer::rechargeCreate},
        {"/api/v1/recharge/submit", http::verb::post, true, &GameServer::rechargeSubmit},
        {"/api/v1/recharge/recover", http::verb::post, true, &GameServer::rechargeRecover},
        {"/api/v1/recharge/query", http::verb::get, true, &GameServer::rechargeQuery},
        {"/api/v1/gamedata/save", http::verb::post, true, &GameServer::gameDataSave},
        {"/api/v1/gamedata/load", http::verb::get, true, &GameServer::gameDataLoad},
        {"/api/v1/redeem", http::verb::post, true, &GameServer::redeem},
    };
    // The probes are answered before the table, so they need neither signature nor session, and
    // their method is not checked.
    if (call.path == "/healthz") {
        call.route = call.path;
        return health(call);
    }
    if (call.path == "/readyz") {
        call.route = call.path;
        return ready(call);
    }
    if (call.path == "/metrics") {
        call.route = call.path;
        // Only for the scraper that holds the token; without one configured there is nothing here.
        const std::string authorization(call.request[http::field::authorization]);
        // The empty token is tested first, because the expected header would otherwise shrink to a
        // bare "Bearer ". A refusal gives the same answer as an unknown path.
        if (config_.metricsToken.empty() ||
            !constantTimeEquals(authorization, "Bearer " + config_.metricsToken)) {
            return call.fail(codes::kNotFound, "Not found.", http::status::not_found);
        }
        return nullptr;
    }
    // Outside dev mode this path falls through to the table and is answered as not found. In dev
    // mode it skips signature, session and storage.
    if (call.path == "/bench/bare" && config_.dev) {
        return bare(call);
    }
    const Endpoint* endpoint = nullptr;
    for (const auto& candidate : kEndpoints) {
        if (call.path == candidate.path) {
            endpoint = &candidate;
        }
    }
    if (!endpoint) {
        return call.fail(codes::kNotFound, "Not found.", http::status::not_found);
    }
    // Set before the remaining checks, so requests refused for their method, signature or session
    // are still counted under their endpoint.
    call.route = endpoint->path;
    if (call.request.method() != endpoint->verb) {
        return call.fail(codes::kNotFound, "Method not allowed.", http::status::method_not_allowed);
    }
    // Checked before the body is parsed, so an unsigned request costs no JSON parsing. On false
    // the failure is already recorded in the call, and the null returned here is only a filler.
    if (!checkSignature(call)) {
        return nullptr;
    }
    if (endpoint->verb == http::verb::post) {
        // With exceptions off, malformed text gives a discarded value, which is not an object
        // either, so one test refuses bad JSON, arrays and plain values. GET requests skip this
        // and keep a null body.
        call.body = json::parse(call.request.body(), nullptr, false);
        if (!call.body.is_object()) {
            return call.fail(codes::kBadRequest, "The request body is not a JSON object.");
        }
    }
    if (endpoint->authorised && !authorise(call)) {
        return nullptr;
    }
    return (this->*(endpoint->route))(call);
}

// Checks that the sender knows the app's secret and that the request is recent. The expected
// signature is the MD5 hex of app id, timestamp and secret joined in that order, with the
// timestamp as the text that was sent. False means that call already holds the failure.
bool GameServer::checkSignature(Call& call) {
    const auto& request = call.request;
    const std::string appId(request["X-App-Id"]);
    const std::string timestamp(request["X-Timestamp"]);
    const std::string sign(request["X-Sign"]);
    const auto app = config_.appSecrets.find(appId);
    if (app == config_.appSecrets.end()) {
        call.fail(codes::kBadSignature, "Unknown application.", http::status::forbidden);
        return false;
    }
    std::int64_t sentAt = 0;
    // Only digits, and at most 12 of them, get through, so stoll below can neither throw nor
    // overflow.
    if (timestamp.empty() || timestamp.size() > 12 ||
        timestamp.find_first_not_of("0123456789") != std::string::npos) {
        call.fail(codes::kBadSignature, "Request timestamp is missing or malformed.",
                  http::status::forbidden);
        return false;
    }
    sentAt = std::stoll(timestamp);
    const auto now = clock_.now();
    // Both ends are included, to allow for clocks that run slow or fast. With a window of 300 and
    // now at 1000, timestamps 700 to 1300 pass, while 699 and 1301 are refused.
    if (sentAt < now - config_.timestampWindowSeconds || sentAt > now + config_.timestampWindowSeconds) {
        call.fail(codes::kBadSignature, "Request timestamp is outside the allowed window.",
                  http::status::forbidden);
        return false;
    }
    if (!constantTimeEquals(md5Hex(appId + timestamp + app->second), sign)) {
        call.fail(codes::kBadSignature, "Request signature does not match.", http::status::forbidden);
        return false;
    }
    return true;
}

// Looks the bearer token up by its SHA-256, the form in which authGoogle() hands it to storage,
// and sets accountId for the handlers. A missing header, an empty or overlong token and an unknown
// session all get the same answer.
bool GameServer::authorise(Call& call) {
    const std::string header(call.request[http::field::authorization]);
    static constexpr std::string_view kBearer = "Bearer ";
    if (header.size() > kBearer.size() && header.compare(0, kBearer.size(), kBearer) == 0 &&
        header.size() < 1024) {
        if (auto account = storage_.findSession(sha256Hex(header.substr(kBearer.size())), clock_.now())) {
            call.accountId = *account;
            return true;
        }
    }
    call.fail(codes::kUnauthorized, "Session is missing, expired or revoked.", http::status::unauthorized);
    return false;
}

// Splits the path the same way handle() does. The list must stay in step with dispatch(): /readyz
// is left out because it writes to the database, and so must any other path be whose handler comes
// to use storage.
bool GameServer::answersWithoutDatabase(const HttpRequest& request) {
    const std::string_view target = request.target();
    const auto path = target.substr(0, target.find('?'));
    return path == "/healthz" || path == "/metrics";
}

// Liveness: the process answers. It does not touch the database, so a database outage does not get
// every node restarted; readiness is the question for that.
ordered_json GameServer::health(Call&) {
    ordered_json data;
    data["status"] = "ok";
    return data;
}

// Readiness: a small write goes through, so the node can serve saves and payments now.
ordered_json GameServer::ready(Call& call) {
    // Caught here so that a database refusing writes gives 503; left to handle(), the exception
    // would become a 500.
    try {
        storage_.probe();
    } catch (const std::exception& e) {
        spdlog::warn("not ready: the database refuses writes: {}", e.what());
        return call.fail(codes::kInternal, "Not ready: the database cannot take writes.",
                         http::status::service_unavailable);
    }
    ordered_json data;
    data["status"] = "ready";
    data["schema_version"] = storage_.schemaVersion();
    return data;
}

ordered_json GameServer::bare(Call&) {
    return ordered_json::object();
}

// Exchanges a verified ID token for a session. The order matters: shape, token, consent, spending
// the token, then the account and the session, so a refused sign-in creates neither.
ordered_json GameServer::authGoogle(Call& call) {
    std::string idToken, nonce, displayName;
    if (!field(call.body, "id_token", idToken) || !field(call.body, "nonce", nonce) ||
        !field(call.body, "display_name", displayName) ||
        (call.body.contains("accepted_terms") && !call.body["accepted_terms"].is_boolean() &&
         !call.body["accepted_terms"].is_null())) {
        return call.fail(codes::kBadRequest, "Malformed sign-in request.");
    }
    // An absent or null accepted_terms counts as not accepted; other non-boolean values were
    // refused above.
    const bool acceptedTerms = call.body.contains("accepted_terms") &&
                               call.body["accepted_terms"].is_boolean() &&
                               call.body["accepted_terms"].get<bool>();
    if (idToken.empty() || nonce.empty()) {
        return call.fail(codes::kIdTokenRejected, "An ID token and its nonce are required.");
    }
    IdTokenPolicy policy{config_.idIssuers, config_.idAudience, config_.idSkewSeconds};
    const auto check = verifyIdToken(idToken, nonce, policy, keys_, clock_.now());
    if (!check.identity) {
        spdlog::warn("sign-in refused: {}", check.error);
        return call.fail(codes::kIdTokenRejected, "ID token rejected: " + check.error + ".");
    }
    const auto& identity = *check.identity;
    const std::string policySet = legal_.policySetId();
    // With no policy set there is nothing to accept, so consent is not asked for even when the
    // setting requires it.
    const bool consentRequired = config_.requireConsent && !policySet.empty();
    auto existing = storage_.findAccountBySubject(identity.subject);
    // Consent is bound to one policy set: a new account needs it, and so does an existing one
    // whose recorded set differs from the current one.
    const bool needsConsent = consentRequired && (!existing || existing->consentPolicySet != policySet);
    if (needsConsent && !acceptedTerms) {
        return call.fail(codes::kTermsNotAccepted, "terms_not_accepted");
    }
    // Spent only once everything else passed, so a refused consent leaves the token usable.
    if (!storage_.useIdToken(sha256Hex(idToken), identity.expiresAt)) {
        return call.fail(codes::kIdTokenUsed, "This ID token was already used; sign in again.");
    }
    // The client's name wins, then the one from the ID token, then "Player".
    std::string name = trimmed(displayName);
    if (name.empty()) {
        name = identity.name.empty() ? "Player" : identity.name;
    }
    if (name.size() > 64) {
        // Cut between characters: a cut inside one would leave text the answer cannot carry.
        std::size_t cut = 64;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character fills
        // positions 63 to 65, name[64] is such a byte, so cut moves to 63, the character's first
        // byte, and the name keeps 63 bytes. Reading name[64] is valid because the size is above
        // 64 here.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    const auto now = clock_.now();
    bool created = false;
    Account account = storage_.ensureAccount(identity.subject, name, now, created);
    // When no consent was needed, the recorded set is written back unchanged, so an ordinary
    // sign-in neither erases nor replaces it.
    const std::string consent = needsConsent ? policySet : account.consentPolicySet;
    storage_.updateAccount(account.id, name, consent, now);
    // The client receives the token itself, while storage is given only its hash; the token cannot
    // be read back later.
    const std::string token = randomToken(32);
    const auto expiresAt = now + config_.sessionTtlSeconds;
    storage_.createSession(sha256Hex(token), account.id, now, expiresAt);
    // This endpoint does not pass through authorise(), so the account is set here for the request
    // log.
    call.accountId = account.id;
    ordered_json data;
    data["token"] = token;
    data["user_id"] = account.id;
    data["display_name"] = name;
    data["expires_at"] = expiresAt;
    data["expires_in"] = config_.sessionTtlSeconds;
    data["is_new_user"] = created;
    return data;
}

// Passes an empty locale when the query has none and leaves the choice of language to the legal
// library.
ordered_json GameServer::legalBundle(Call& call) {
    const auto it = call.query.find("locale");
    return legal_.bundle(it == call.query.end() ? "" : it->second, config_.requireReconsent);
}

// Opens an order for the calling account before the purchase. Its number is what settle() later
// expects to find as the tag on the store's purchase.
ordered_json GameServer::rechargeCreate(Call& call) {
    std::string productId;
    if (!field(call.body, "product_id", productId)) {
        return call.fail(codes::kBadRequest, "Malformed order request.");
    }
    if (!findProduct(productId)) {
        return call.fail(codes::kUnknownProduct, "Unknown product.");
    }
    // The number is "o" plus the first 32 hex digits of a hash over 32 random bytes, 33 characters
    // in all, so it reveals nothing about the account or how many orders exist.
    Order order{"o" + sha256Hex(randomToken(32)).substr(0, 32), call.accountId, productId, "created",
                clock_.now()};
    storage_.createOrder(order);
    ordered_json data;
    data["order_no"] = order.orderNo;
    return data;
}

// The answer to every call for a purchase after the one that recorded its payment: "paid" goes out
// once per purchase token. The client learns a lost "paid" from the query of the order.
ordered_json GameServer::alreadyPaidData() const {
    ordered_json data;
    data["verified"] = true;
    data["status"] = kAlreadyPaid;
    data["is_first_purchase"] = false;
    data["reward"] = nullptr;
    return data;
}

// Takes the entry that storage returned, not the one settle() built, because the first-purchase
// flag is read from the recorded result.
ordered_json GameServer::paidData(const LedgerEntry& entry) const {
    ordered_json data;
    data["verified"] = true;
    data["status"] = "paid";
    data["is_first_purchase"] = entry.isFirstPurchase;
    data["reward"] = parseStoredJson(entry.reward);
    return data;
}

// The part shared by submit and recover: checks the purchase with the store and records it. True
// means that data holds a status (paid, already_paid, pending or cancelled); false means that call
// holds the failure. Callers must first have made sure that the order belongs to the account.
// expectedTag is the tag the store's purchase has to carry.
bool GameServer::settle(Call& call, const std::string& orderNo, const std::string& productId,
                        const std::string& token, const std::string& expectedTag, ordered_json& data) {
    const auto lookup = store_.getPurchase(productId, token);
    if (lookup.status == StoreStatus::Unavailable) {
        call.fail(codes::kStoreUnavailable, "The store could not be reached; try again later.");
        return false;
    }
    if (lookup.status == StoreStatus::NotFound) {
        call.fail(codes::kPurchaseNotFound, "The store does not know this purchase.");
        return false;
    }
    const auto& purchase = lookup.purchase;
    // A store answer without a product id is accepted, since the lookup itself was made for
    // productId.
    if (!purchase.productId.empty() && purchase.productId != productId) {
        call.fail(codes::kProductMismatch, "The purchase is for another product.");
        return false;
    }
    // rechargeSubmit() expects the order number here, so a purchase without a tag can be settled
    // only through rechargeRecover().
    if (purchase.obfuscatedAccountId != expectedTag) {
        call.fail(codes::kPurchaseNotForOrder, "The purchase does not belong to this order.");
        return false;
    }
    // Defaults for the pending and cancelled answers; the paid branches below replace data as a
    // whole.
    data["verified"] = true;
    data["is_first_purchase"] = false;
    data["reward"] = nullptr;
    // A pending purchase is a successful answer without a ledger entry, so the client can submit
    // the same token again later. State 0 goes on to be recorded; every remaining state is treated
    // as cancelled.
    if (purchase.purchaseState == 2) {
        storage_.setOrderStatus(orderNo, "pending");
        data["status"] = "pending";
        return true;
    }
    if (purchase.purchaseState != 0) {
        storage_.setOrderStatus(orderNo, "cancelled");
        data["status"] = "cancelled";
        return true;
    }
    // Both callers looked in the ledger before the store was asked, so an entry may have appeared
    // since then, and it is read again before refusing.
    if (purchase.consumptionState == 1) {
        // Consumed by our own completion of a concurrent call for this same purchase: its answer.
        const auto paid = storage_.findLedgerByToken(sha256Hex(token));
        if (paid && paid->orderNo == orderNo && paid->accountId == call.accountId) {
            data = alreadyPaidData();
            return true;
        }
        call.fail(codes::kPurchaseConsumed, "This purchase was already used.");
        return false;
    }
    if (config_.faultPoint == "after_store_verify") {
        std::raise(SIGKILL);  // crash tests: the store has answered, nothing is committed yet
    }
    // Null if the product is no longer known although its order exists. The payment is still
    // recorded, with base_coins 0 and "consume" as its completion.
    const Product* product = findProduct(productId);
    LedgerEntry entry;
    entry.tokenHash = sha256Hex(token);
    entry.orderNo = orderNo;
    entry.accountId = call.accountId;
    entry.productId = productId;
    // Taken from the store's answer. The order_id sent by the client is only checked for its type
    // and not used.
    entry.storeOrderId = purchase.orderId;
    // The client grants the product's base coins itself; the reward carries only what comes on top.
    ordered_json reward;
    reward["product_id"] = productId;
    reward["base_coins"] = product ? product->baseCoins : 0;
    reward["rewards"] = ordered_json::object();
    entry.reward = reward.dump();
    entry.paidAt = clock_.now();
    // Storage has the last word on calls racing for one token or order, because the ledger reads
    // made earlier may be out of date. The token goes along in full because the worker has to send
    // it to the store, which the hash would not allow.
    const auto result =
        storage_.recordPayment(entry, token, product && !product->consumable ? "acknowledge" : "consume");
    switch (result.outcome) {
        case PayOutcome::Recorded:
            // Starts the completion now instead of at the worker's next round, which can be up to
            // 5 seconds away.
            completions_.wake();
            data = paidData(*result.entry);
            return true;
        case PayOutcome::AlreadyRecorded:
            // A concurrent call for this purchase recorded it first and answers "paid" itself.
            data = alreadyPaidData();
            return true;
        case PayOutcome::TokenUsed:
            call.fail(codes::kTokenUsed, "This purchase was already used.");
            return false;
        case PayOutcome::OrderPaid:
            call.fail(codes::kOrderPaidOtherwise, "This order was already paid by another purchase.");
            return false;
        // Leaves the switch for the "Order not found" failure below it.
        case PayOutcome::NoOrder:
            break;
    }
    call.fail(codes::kOrderNotFound, "Order not found.");
    return false;
}

// Settles a purchase against an order the client names. The order and the ledger are checked
// before the store is asked, so a repeated submit is answered from storage, even while the store
// is unreachable.
ordered_json GameServer::rechargeSubmit(Call& call) {
    std::string orderNo, productId, token, storeOrderId;
    if (!field(call.body, "order_no", orderNo) || !field(call.body, "product_id", productId) ||
        !field(call.body, "purchase_token", token) || !field(call.body, "order_id", storeOrderId)) {
        return call.fail(codes::kBadRequest, "Malformed purchase request.");
    }
    if (token.empty()) {
        return call.fail(codes::kBadRequest, "A purchase token is required.");
    }
    const auto order = storage_.findOrder(orderNo);
    // Someone else's order is reported exactly like a missing one.
    if (!order || order->accountId != call.accountId) {
        return call.fail(codes::kOrderNotFound, "Order not found.");
    }
    if (order->productId != productId) {
        return call.fail(codes::kProductMismatch, "The purchase is for another product than the order.");
    }
    if (const auto paid = storage_.findLedgerByToken(sha256Hex(token))) {
        if (paid->orderNo == orderNo && paid->accountId == call.accountId) {
            return alreadyPaidData();
        }
        return call.fail(codes::kTokenUsed, "This purchase was already used.");
    }
    if (const auto paid = storage_.findLedgerByOrder(orderNo)) {
        // The same token may have been recorded by a concurrent call between the two reads.
        if (paid->tokenHash == sha256Hex(token) && paid->accountId == call.accountId) {
            return alreadyPaidData();
        }
        return call.fail(codes::kOrderPaidOtherwise, "This order was already paid by another purchase.");
    }
    ordered_json data;
    // The order number goes in twice: as the order to pay and as the tag the purchase must carry.
    if (!settle(call, orderNo, productId, token, orderNo, data)) {
        return nullptr;
    }
    return data;
}

// Settles a purchase for which the client sends no order number: the order is found through the
// tag on the store's purchase. Afterwards it follows the same path as a submit.
ordered_json GameServer::rechargeRecover(Call& call) {
    std::string productId, token, storeOrderId, traceId;
    if (!field(call.body, "product_id", productId) || !field(call.body, "purchase_token", token) ||
        !field(call.body, "order_id", storeOrderId) || !field(call.body, "client_trace_id", traceId)) {
        return call.fail(codes::kBadRequest, "Malformed recovery request.");
    }
    if (token.empty()) {
        return call.fail(codes::kBadRequest, "A purchase token is required.");
    }
    if (!findProduct(productId)) {
        return call.fail(codes::kUnknownProduct, "Unknown product.");
    }
    // Reshapes the data of settle() or alreadyPaidData() into the recovery answer, adding the
    // order number, which the client may not know. Missing members fall back to defaults.
    auto answer = [](ordered_json data, const std::string& orderNo) {
        ordered_json out;
        out["verified"] = data.value("verified", false);
        out["order_no"] = orderNo;
        out["status"] = data.value("status", "");
        out["is_first_purchase"] = data.value("is_first_purchase", false);
        out["recovery_mode"] = true;
        out["reward"] = data.contains("reward") ? data["reward"] : ordered_json();
        return out;
    };
    if (const auto paid = storage_.findLedgerByToken(sha256Hex(token))) {
        if (paid->accountId == call.accountId && paid->productId == productId) {
            return answer(alreadyPaidData(), paid->orderNo);
        }
        return call.fail(codes::kTokenUsed, "This purchase was already used.");
    }
    const auto lookup = store_.getPurchase(productId, token);
    if (lookup.status == StoreStatus::Unavailable) {
        return call.fail(codes::kStoreUnavailable, "The store could not be reached; try again later.");
    }
    if (lookup.status == StoreStatus::NotFound) {
        return call.fail(codes::kPurchaseNotFound, "The store does not know this purchase.");
    }
    // The tag is used as an order number, and the order found must belong to the caller and be for
    // the same product.
    std::string orderNo = lookup.purchase.obfuscatedAccountId;
    if (!orderNo.empty()) {
        const auto order = storage_.findOrder(orderNo);
        if (!order || order->accountId != call.accountId) {
            return call.fail(codes::kPurchaseNotForOrder, "The purchase does not belong to this account.");
        }
        if (order->productId != productId) {
            return call.fail(codes::kProductMismatch, "The purchase is for another product than its order.");
        }
    } else {
        // A purchase made without an order tag: it gets an order of its own, owned by the caller.
        Order order{"o" + sha256Hex(randomToken(32)).substr(0, 32), call.accountId, productId, "created",
                    clock_.now()};
        storage_.createOrder(order);
        orderNo = order.orderNo;
    }
    ordered_json data;
    // Passes the tag the store reported, not orderNo. For an untagged purchase the two differ: the
    // new order has a number while the tag is empty, and comparing against the number would refuse
    // the purchase.
    if (!settle(call, orderNo, productId, token, lookup.purchase.obfuscatedAccountId, data)) {
        return nullptr;
    }
    return answer(data, orderNo);
}

// Reads storage only and never asks the store. Unlike submit and recover, it reports "paid" each
// time, so a client that lost that answer can still get the reward details here.
ordered_json GameServer::rechargeQuery(Call& call) {
    const auto it = call.query.find("order_no");
    const std::string orderNo = it == call.query.end() ? "" : it->second;
    const auto order = storage_.findOrder(orderNo);
    if (!order || order->accountId != call.accountId) {
        return call.fail(codes::kOrderNotFound, "Order not found.");
    }
    ordered_json data;
    // A ledger entry outranks the order's own status, so a recorded payment is reported as paid
    // whatever that status says.
    if (const auto paid = storage_.findLedgerByOrder(orderNo)) {
        data["verified"] = true;
        data["status"] = "paid";
        data["is_first_purchase"] = paid->isFirstPurchase;
        data["grant_status"] = "granted";
        // Both states come from the one completed flag, whether the product was acknowledged or
        // consumed; they turn to 1 once the worker has finished.
        data["acknowledgement_state"] = paid->completed ? 1 : 0;
        data["consumption_state"] = paid->completed ? 1 : 0;
        data["can_retry"] = false;
        data["reward"] = parseStoredJson(paid->reward);
        return data;
    }
    data["verified"] = false;
    data["status"] = order->status;
    data["is_first_purchase"] = false;
    data["grant_status"] = "not_granted";
    data["acknowledgement_state"] = 0;
    data["consumption_state"] = 0;
    // Orders in "created" or "pending" may still be paid; only a cancelled one ends the client's
    // attempts.
    data["can_retry"] = order->status != "cancelled";
    data["reward"] = nullptr;
    return data;
}

ordered_json GameServer::gameDataSave(Call& call) {
    std::string key;
    // The value is not read through field(), whose limit of 8192 bytes is far below the default of
    // 262144 for saved data.
    if (!field(call.body, "key", key) || !call.body.contains("value") || !call.body["value"].is_string()) {
        return call.fail(codes::kBadRequest, "Malformed save request.");
    }
    if (!validKey(key)) {
        return call.fail(codes::kBadKey, "The save key must be 1 to 64 letters, digits, '_', '-' or '.'.");
    }
    // A reference into call.body, which avoids copying a large save. The size below is that of the
    // decoded string, so an escaped line break counts as one byte; a value exactly at the limit is
    // accepted.
    const auto& value = call.body["value"].get_ref<const std::string&>();
    if (value.size() > config_.gameDataLimitBytes) {
        return call.fail(codes::kValueTooLarge, "The saved data is too large (at most " +
                                                    std::to_string(config_.gameDataLimitBytes) + " bytes).");
    }
    // Read once, so the time returned is the same one that is stored with the save.
    const auto now = clock_.now();
    storage_.saveGameData(call.accountId, key, value, now);
    ordered_json data;
    data["updated_at"] = isoTime(now);
    return data;
}

// A missing key becomes the empty string, which validKey() refuses.
ordered_json GameServer::gameDataLoad(Call& call) {
    const auto it = call.query.find("key");
    const std::string key = it == call.query.end() ? "" : it->second;
    if (!validKey(key)) {
        return call.fail(codes::kBadKey, "The save key must be 1 to 64 letters, digits, '_', '-' or '.'.");
    }
    ordered_json data;
    const auto stored = storage_.loadGameData(call.accountId, key);
    // Nothing saved yet is not an error. The empty updated_at tells that case from a saved empty
    // string.
    data["value"] = stored ? stored->value : "";
    data["updated_at"] = stored ? isoTime(stored->updatedAt) : "";
    return data;
}

// Counts attempts per account in fixed minutes: times 60 to 119 share window 1, and 120 starts
// window 2 with a new allowance. With the default limit a count of 10 still passes and 11 does
// not.
bool GameServer::allowRedeem(const std::string& accountId) {
    // Counted in the database, so every server process on it shares one window per account.
    return storage_.countAttempt("redeem", accountId, clock_.now() / 60) <= config_.redeemPerMinute;
}

ordered_json GameServer::redeem(Call& call) {
    std::string code;
    if (!field(call.body, "code", code)) {
        return call.fail(codes::kBadRequest, "Malformed gift code request.");
    }
    // Counted before the code is looked at, so empty, overlong and unknown codes use up attempts
    // too; only a malformed request does not.
    if (!allowRedeem(call.accountId)) {
        return call.fail(codes::kRateLimited, "Too many attempts. Please try again in a minute.");
    }
    code = trimmed(code);
    // The lookup gets trimmed, upper-case text, so " abc1" and "ABC1" are the same code. The
    // lambda takes unsigned char because toupper is undefined for negative values.
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    if (code.empty() || code.size() > 64) {
        return call.fail(codes::kCodeUnknown, "This gift code does not exist.");
    }
    const auto result = storage_.redeemGiftCode(code, call.accountId, clock_.now());
    switch (result.outcome) {
        case RedeemOutcome::Redeemed: {
            ordered_json data;
            data["reward"] = parseStoredJson(result.reward);
            return data;
        }
        case RedeemOutcome::Unknown:
            return call.fail(codes::kCodeUnknown, "This gift code does not exist.");
        case RedeemOutcome::AlreadyRedeemed:
            return call.fail(codes::kCodeUsed, "You have already redeemed this gift code.");
        case RedeemOutcome::Expired:
            return call.fail(codes::kCodeExpired, "This gift code has expired.");
        case RedeemOutcome::Exhausted:
            return call.fail(codes::kCodeExhausted, "This gift code has been fully redeemed.");
        case RedeemOutcome::Disabled:
            return call.fail(codes::kCodeDisabled, "This gift code is no longer valid.");
    }
    // Reached only if the outcome matches none of the cases above.
    return call.fail(codes::kInternal, "Internal server error.");
}

}  // namespace server
