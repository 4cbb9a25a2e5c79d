#include "DevServices.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <spdlog/spdlog.h>
#include <boost/beast/http.hpp>

#include "HttpClient.h"
#include "Jwt.h"
#include "Products.h"

namespace devservices {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using nlohmann::json;

namespace {

// A file that can't be opened reads as empty text, with no error, so callers check that it exists
// first. Binary mode keeps the bytes unchanged.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Written under a temporary name with owner-only permissions, then renamed into place.
void writePrivateFile(const fs::path& path, const std::string& content) {
    const fs::path temporary = path.string() + ".tmp";
    {
        // The inner block closes the stream, which writes out its buffer, before the file is
        // renamed. The temporary file sits in the same folder, so the rename replaces the old file
        // in one step and a reader doesn't see half of it.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ::chmod(temporary.c_str(), 0600);
    fs::rename(temporary, path);
}

// Sets the status through the reference and returns the body, so a handler can refuse a request in
// a single return statement.
json error(int& status, int code, const std::string& text) {
    status = code;
    return json{{"error", text}};
}

// Works in whole numbers to avoid rounding: 4990000 gives 4 and 499 % 100 = 99, so "$4.99", and
// 1050000 gives "$1.05" thanks to the two-digit padding. Parts of a cent are cut off.
std::string formattedPrice(std::int64_t micros) {
    return fmt::format("${}.{:02}", micros / 1000000, (micros / 10000) % 100);
}

}  // namespace

DevServices::DevServices(DevOptions options, const server::Clock& clock)
    : options_(std::move(options)), clock_(clock) {}

// Request handlers run on the HTTP server's threads and use this object, so they have to be
// stopped before its members go away.
DevServices::~DevServices() {
    stop();
}

// Needs the HTTP server running, because the service account file contains baseUrl() and with it
// the port. The caller holds mutex_.
void DevServices::loadKeys() {
    fs::create_directories(options_.dataFolder);
    const fs::path idpPath = fs::path(options_.dataFolder) / "idp-key.pem";
    if (fs::exists(idpPath)) {
        idpKey_ = server::privateKeyFromPem(readFile(idpPath));
    }
    // Covers a missing file as well as one that gave no key. Keeping the key on disk lets ID
    // tokens signed before a restart still verify after it.
    if (!idpKey_) {
        idpKey_ = server::generateRsaKey(2048);
        writePrivateFile(idpPath, server::privateKeyToPem(idpKey_));
    }
    std::string n, e;
    server::rsaJwkParts(idpKey_, n, e);
    // Derived from the key's modulus, so the same key keeps its id across restarts and a new key
    // gets a new one.
    idpKid_ = server::sha256Hex(n).substr(0, 16);
    const fs::path servicePath = fs::path(options_.dataFolder) / "service-account.json";
    if (fs::exists(servicePath)) {
        // Broken JSON gives a discarded value here instead of an exception, and a new key is then
        // made below.
        const json doc = json::parse(readFile(servicePath), nullptr, false);
        if (doc.is_object() && doc.contains("private_key")) {
            serviceKey_ = server::privateKeyFromPem(doc["private_key"].get<std::string>());
        }
    }
    if (!serviceKey_) {
        serviceKey_ = server::generateRsaKey(2048);
    }
    // Rewritten at every start, so the token address follows the port in use.
    const json account = {{"type", "service_account"},
                          {"client_email", serviceEmail_},
                          {"private_key", server::privateKeyToPem(serviceKey_)},
                          {"token_uri", baseUrl() + "/store/oauth/token"}};
    writePrivateFile(servicePath, account.dump(2));
}

// Appends to purchases_ without clearing it, so it is meant to run once, from start(), with mutex_
// held. Fields missing from the file take the defaults given here.
void DevServices::loadState() {
    const fs::path path = fs::path(options_.dataFolder) / "store-state.json";
    if (!fs::exists(path)) {
        return;
    }
    const json doc = json::parse(readFile(path), nullptr, false);
    // A file that isn't valid JSON or has no purchase list is ignored, and the store then starts
    // empty.
    if (!doc.is_object() || !doc.contains("purchases")) {
        return;
    }
    orderCounter_ = doc.value("order_counter", 0ULL);
    for (const auto& p : doc["purchases"]) {
        purchases_.push_back({p.value("order_id", ""), p.value("purchase_token", ""),
                              p.value("product_id", ""), p.value("account", ""), p.value("state", 1),
                              p.value("purchase_time", std::int64_t{0}), p.value("acknowledged", false),
                              p.value("consumed", false)});
    }
}

// Takes no lock itself: callers hold mutex_ already. Access tokens, the consume count and the
// pending test failures are not written, so a restart forgets them.
void DevServices::saveState() const {
    json doc;
    doc["order_counter"] = orderCounter_;
    doc["purchases"] = json::array();
    for (const auto& p : purchases_) {
        doc["purchases"].push_back({{"order_id", p.orderId},
                                    {"purchase_token", p.token},
                                    {"product_id", p.productId},
                                    {"account", p.account},
                                    {"state", p.state},
                                    {"purchase_time", p.purchaseTimeMs},
                                    {"acknowledged", p.acknowledged},
                                    {"consumed", p.consumed}});
    }
    writePrivateFile(fs::path(options_.dataFolder) / "store-state.json", doc.dump());
}

void DevServices::start() {
    // Checked before anything is opened or written, since these services sign tokens for whoever
    // asks.
    if (!server::isLoopbackHost(options_.address)) {
        throw std::runtime_error("the development services listen on loopback only");
    }
    server::HttpServerOptions http;
    http.address = options_.address == "localhost" ? "127.0.0.1" : options_.address;
    http.port = options_.port;
    http.threads = 2;
    http_ = std::make_unique<server::HttpServer>(http,
                                                 [this](const server::HttpRequest& r) { return handle(r); });
    // The server starts before the keys are loaded because the default issuer and the token
    // address both contain the port, which port() takes from the running server.
    http_->start();
    if (options_.issuer.empty()) {
        options_.issuer = baseUrl() + "/idp";
    }
    std::lock_guard lock(mutex_);
    loadKeys();
    loadState();
}

// Does nothing before start(). http_ is kept afterwards, so the destructor calls stop() on it
// again after an explicit stop.
void DevServices::stop() {
    if (http_) {
        http_->stop();
    }
}

void DevServices::wait() {
    if (http_) {
        http_->wait();
    }
}

// Gives 0 until start() has created the server, so addresses built from baseUrl() before that are
// of no use.
unsigned short DevServices::port() const {
    return http_ ? http_->port() : 0;
}

std::string DevServices::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

std::string DevServices::serviceAccountFile() const {
    return (fs::path(options_.dataFolder) / "service-account.json").string();
}

// Returns a copy made under the lock, so the caller can read it while requests go on changing the
// list.
std::vector<DevPurchase> DevServices::purchases() const {
    std::lock_guard lock(mutex_);
    return purchases_;
}

// Counts accepted consume requests, repeated ones for the same purchase included, so a test can
// tell whether the game server consumed more than once.
int DevServices::consumeCalls() const {
    std::lock_guard lock(mutex_);
    return consumeCalls_;
}

namespace {

// The path as it may be logged: a purchase token in it ("/tokens/<token>[:action]" of the server
// API, "/store/purchases/<token>/<action>" of the sheet's API) is a credential.
std::string pathForLog(const std::string& path) {
    // For "/store/purchases/abc/approve" the text from the end of the marker up to the next ':' or
    // '/' is replaced, giving "/store/purchases/<redacted>/approve". A marker with nothing after
    // it has no token to hide.
    for (std::string_view marker : {std::string_view("/tokens/"), std::string_view("/store/purchases/")}) {
        const auto at = path.find(marker);
        if (at == std::string::npos)
            continue;
        const auto start = at + marker.size();
        if (start >= path.size())
            continue;
        const auto end = path.find_first_of(":/", start);
        return path.substr(0, start) + "<redacted>" + (end == std::string::npos ? "" : path.substr(end));
    }
    return path;
}

}  // namespace

// Handlers get the path without its query and a status preset to 200, which they change only to
// report an error. Malformed JSON, members of the wrong type and bad percent escapes reach the
// catch as exceptions, so the handlers don't test for them.
server::HttpResponse DevServices::handle(const server::HttpRequest& request) {
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    int status = 200;
    json body;
    try {
        if (path.rfind("/idp/", 0) == 0) {
            body = idp(request, path, status);
        } else if (path.rfind("/store/", 0) == 0) {
            body = store(request, path, status);
        } else {
            body = error(status, 404, "not found");
        }
    } catch (const std::exception& e) {
        body = error(status, 400, std::string("bad request: ") + e.what());
    }
    server::HttpResponse response{static_cast<http::status>(status), request.version()};
    response.set(http::field::content_type, "application/json");
    response.body() = body.dump();
    spdlog::info("devservices method={} path={} status={}", std::string(request.method_string()),
                 pathForLog(path), status);
    return response;
}

// Lists the accounts, publishes the public key, and issues ID tokens signed with the matching
// private key. The kid in the key set and in each token header is the same, which is how a
// verifier finds the key.
json DevServices::idp(const server::HttpRequest& request, const std::string& path, int& status) {
    if (path == "/idp/accounts" && request.method() == http::verb::get) {
        json accounts = json::array();
        for (const auto& a : options_.accounts) {
            accounts.push_back({{"id", a.id}, {"email", a.email}, {"name", a.name}});
        }
        return {{"accounts", accounts}};
    }
    if (path == "/idp/jwks" && request.method() == http::verb::get) {
        std::string n, e;
        server::rsaJwkParts(idpKey_, n, e);
        return {{"keys", json::array({{{"kty", "RSA"},
                                       {"kid", idpKid_},
                                       {"use", "sig"},
                                       {"alg", "RS256"},
                                       {"n", n},
                                       {"e", e}}})}};
    }
    if (path == "/idp/token" && request.method() == http::verb::post) {
        const json in = json::parse(request.body());
        const std::string accountId = in.value("account", "");
        const DevAccount* account = nullptr;
        // The loop runs to the end, so if two accounts share an id the later one is used.
        for (const auto& a : options_.accounts) {
            if (a.id == accountId) {
                account = &a;
            }
        }
        if (!account) {
            return error(status, 400, "unknown account");
        }
        if (in.value("client_id", "") != options_.webClientId) {
            return error(status, 400, "client_id is not the configured web client id");
        }
        const auto now = clock_.now();
        const bool expired = in.value("expired", false);
        // Test hook for an expired token: with now = 10000, iat is 2800 and exp is 6400, so the
        // token ran out 3600 seconds ago but is correct in its other claims.
        const std::int64_t iat = expired ? now - 7200 : now;
        json claims = {{"iss", options_.issuer},
                       {"aud", in.value("wrong_audience", false) ? options_.webClientId + ".other"
                                                                 : options_.webClientId},
                       {"sub", "sub-" + server::sha256Hex(account->id).substr(0, 20)},
                       {"email", account->email},
                       {"name", account->name},
                       {"nonce", in.value("nonce", "")},
                       {"iat", iat},
                       {"exp", iat + 3600},
                       {"jti", server::randomToken(12)}};
        const json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", idpKid_}};
        return {{"id_token", server::makeJwtRs256(header, claims, idpKey_)}};
    }
    return error(status, 404, "not found");
}

// The form the sheet's API uses, where 2 is pending and any other state is reported as 1. The
// server API has its own numbering, in storeServer().
json DevServices::purchaseJson(const DevPurchase& p) const {
    return {{"order_id", p.orderId},
            {"purchase_token", p.token},
            {"product_id", p.productId},
            {"purchase_state", p.state == 2 ? 2 : 1},
            {"purchase_time", p.purchaseTimeMs},
            {"obfuscated_account_id", p.account},
            {"acknowledged", p.acknowledged},
            {"quantity", 1}};
}

json DevServices::store(const server::HttpRequest& request, const std::string& path, int& status) {
    if (path == "/store/oauth/token" || path.rfind("/store/api/", 0) == 0) {
        return storeServer(request, path, status);
    }
    std::lock_guard lock(mutex_);
    if (path == "/store/products" && request.method() == http::verb::get) {
        json products = json::array();
        for (const auto& p : server::rechargeProducts()) {
            products.push_back({{"product_id", p.productId},
                                {"title", p.title},
                                {"description", p.title + " for your coin balance"},
                                {"price_micros", p.priceMicros},
                                {"currency", "USD"},
                                {"formatted_price", formattedPrice(p.priceMicros)},
                                {"offer_token", "offer-" + p.productId}});
        }
        return {{"products", products}};
    }
    if (path == "/store/fail-next" && request.method() == http::verb::post) {
        failNext_ = json::parse(request.body()).value("count", 1);
        return json::object();
    }
    if (path == "/store/purchases" && request.method() == http::verb::get) {
        const std::string target(request.target());
        const auto q = target.find("account=");
        const std::string account = q == std::string::npos ? "" : server::urlUnescape(target.substr(q + 8));
        json list = json::array();
        for (const auto& p : purchases_) {
            if (!p.consumed && !p.acknowledged && p.state != 3 && (account.empty() || p.account == account)) {
                list.push_back(purchaseJson(p));
            }
        }
        return {{"purchases", list}};
    }
    if (path == "/store/purchases" && request.method() == http::verb::post) {
        const json in = json::parse(request.body());
        const std::string productId = in.value("product_id", "");
        if (!server::findProduct(productId)) {
            return error(status, 400, "unknown product");
        }
        const std::string outcome = in.value("outcome", "approve");
        if (outcome == "cancel") {
            return {{"response_code", 1}};
        }
        if (outcome == "error") {
            return {{"response_code", in.value("error_code", 6)}};
        }
        for (const auto& p : purchases_) {
            if (p.productId == productId && !p.consumed && p.state != 3) {
                return {{"response_code", 7}};
            }
        }
        DevPurchase purchase;
        purchase.orderId = fmt::format("GPA.dev-{:04}-{:04}", ++orderCounter_, clock_.now() % 10000);
        purchase.token = server::randomToken(48);
        purchase.productId = productId;
        purchase.account = in.value("account", "");
        purchase.state = outcome == "pending" ? 2 : 1;
        purchase.purchaseTimeMs = clock_.now() * 1000;
        purchases_.push_back(purchase);
        saveState();
        return {{"response_code", 0}, {"purchase", purchaseJson(purchase)}};
    }
    static const std::string kPrefix = "/store/purchases/";
    if (path.rfind(kPrefix, 0) == 0 && request.method() == http::verb::post) {
        const auto slash = path.find('/', kPrefix.size());
        if (slash == std::string::npos) {
            return error(status, 404, "not found");
        }
        const std::string token = server::urlUnescape(path.substr(kPrefix.size(), slash - kPrefix.size()));
        const std::string action = path.substr(slash + 1);
        for (auto& p : purchases_) {
            if (p.token != token) {
                continue;
            }
            if (action == "approve") {
                p.state = p.state == 2 ? 1 : p.state;
            } else if (action == "cancel") {
                p.state = 3;
            } else {
                return error(status, 404, "not found");
            }
            saveState();
            return purchaseJson(p);
        }
        return error(status, 404, "unknown purchase token");
    }
    return error(status, 404, "not found");
}

json DevServices::storeServer(const server::HttpRequest& request, const std::string& path, int& status) {
    std::lock_guard lock(mutex_);
    if (failNext_ > 0) {
        --failNext_;
        return error(status, 503, "unavailable (test hook)");
    }
    const auto now = clock_.now();
    if (path == "/store/oauth/token") {
        if (request.method() != http::verb::post) {
            return error(status, 405, "method not allowed");
        }
        const auto form = server::parseQueryString(request.body());
        const auto grant = form.find("grant_type");
        const auto assertion = form.find("assertion");
        if (grant == form.end() || grant->second != "urn:ietf:params:oauth:grant-type:jwt-bearer" ||
            assertion == form.end()) {
            return error(status, 400, "unsupported_grant_type");
        }
        const auto jwt = server::parseJwt(assertion->second);
        if (!jwt || jwt->header.value("alg", "") != "RS256" ||
            !server::verifyRs256(serviceKey_, jwt->signingInput, jwt->signature) ||
            jwt->claims.value("iss", "") != serviceEmail_ ||
            jwt->claims.value("aud", "") != baseUrl() + "/store/oauth/token" ||
            jwt->claims.value("exp", std::int64_t{0}) < now) {
            return error(status, 400, "invalid_grant");
        }
        const std::string token = server::randomToken(32);
        accessTokens_[token] = now + 3600;
        return {{"access_token", token}, {"token_type", "Bearer"}, {"expires_in", 3600}};
    }
    const std::string auth(request[http::field::authorization]);
    const auto bearer = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
    const auto known = accessTokens_.find(bearer);
    if (known == accessTokens_.end() || known->second < now) {
        return error(status, 401, "invalid access token");
    }
    static const std::string kPrefix = "/store/api/v1/products/";
    const auto tokens = path.find("/tokens/");
    if (path.rfind(kPrefix, 0) != 0 || tokens == std::string::npos) {
        return error(status, 404, "not found");
    }
    const std::string productId = server::urlUnescape(path.substr(kPrefix.size(), tokens - kPrefix.size()));
    std::string rest = path.substr(tokens + 8);
    std::string action;
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        action = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    const std::string token = server::urlUnescape(rest);
    for (auto& p : purchases_) {
        if (p.token != token || p.productId != productId) {
            continue;
        }
        if (action.empty() && request.method() == http::verb::get) {
            return {{"productId", p.productId},
                    {"orderId", p.orderId},
                    {"purchaseTimeMillis", std::to_string(p.purchaseTimeMs)},
                    {"purchaseState", p.state == 2 ? 2 : (p.state == 3 ? 1 : 0)},
                    {"consumptionState", p.consumed ? 1 : 0},
                    {"acknowledgementState", p.acknowledged ? 1 : 0},
                    {"obfuscatedExternalAccountId", p.account},
                    {"quantity", 1}};
        }
        if (request.method() != http::verb::post) {
            return error(status, 405, "method not allowed");
        }
        if (p.state != 1) {
            return error(status, 400, "purchase is not in the purchased state");
        }
        if (action == "acknowledge") {
            p.acknowledged = true;
        } else if (action == "consume") {
            ++consumeCalls_;
            p.consumed = true;
            p.acknowledged = true;
        } else {
            return error(status, 404, "not found");
        }
        saveState();
        return json::object();
    }
    return error(status, 404, "purchase not found");
}

}  // namespace devservices
