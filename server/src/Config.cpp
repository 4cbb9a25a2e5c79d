#include "Config.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HttpClient.h"

namespace server {

using nlohmann::json;

namespace {

// A missing or null entry keeps the value already in the config, which is how defaults survive. A
// present one replaces the old value whole, maps and sets included. A wrong type throws, and
// loadConfigFile turns that into its error text.
template <class T>
void read(const json& doc, const char* name, T& into) {
    if (doc.contains(name) && !doc[name].is_null()) {
        into = doc[name].get<T>();
    }
}

// TLS is accepted for any host; plain http needs both dev mode and a loopback host. A URL that
// does not parse is refused.
bool httpsOrDevLoopback(const std::string& url, bool dev) {
    ParsedUrl parsed;
    if (!parseUrl(url, parsed)) {
        return false;
    }
    return parsed.tls || (dev && isLoopbackHost(parsed.host));
}

}  // namespace

bool parseListen(const std::string& text, ServerConfig& config) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    try {
        const int port = std::stoi(text.substr(colon + 1));
        // Checked before the narrowing cast, which would turn 65536 into 0. Port 0 itself is
        // allowed.
        if (port < 0 || port > 65535) {
            return false;
        }
        config.listenAddress = text.substr(0, colon);
        config.listenPort = static_cast<unsigned short>(port);
        return true;
    } catch (...) {
        // stoi throws when there is no number after the colon or it does not fit an int.
        return false;
    }
}

bool loadConfigFile(const std::string& path, ServerConfig& config, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "config file cannot be read: " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const json doc = json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) {
        error = "config file is not a JSON object: " + path;
        return false;
    }
    try {
        if (doc.contains("listen") && !parseListen(doc["listen"].get<std::string>(), config)) {
            error = "listen must be host:port";
            return false;
        }
        read(doc, "threads", config.threads);
        read(doc, "workers", config.workers);
        read(doc, "queue_limit", config.queueLimit);
        if (doc.contains("metrics")) {
            read(doc["metrics"], "token", config.metricsToken);
        }
        read(doc, "db", config.database);
        read(doc, "db_pool", config.databasePool);
        read(doc, "apps", config.appSecrets);
        read(doc, "timestamp_window_seconds", config.timestampWindowSeconds);
        read(doc, "session_ttl_seconds", config.sessionTtlSeconds);
        if (doc.contains("tls")) {
            read(doc["tls"], "certificate", config.tlsCertificateFile);
            read(doc["tls"], "private_key", config.tlsPrivateKeyFile);
        }
        if (doc.contains("limits")) {
            const auto& limits = doc["limits"];
            read(limits, "header_bytes", config.headerLimitBytes);
            read(limits, "body_bytes", config.bodyLimitBytes);
            read(limits, "read_timeout_ms", config.readTimeoutMs);
            read(limits, "idle_timeout_ms", config.idleTimeoutMs);
            read(limits, "gamedata_value_bytes", config.gameDataLimitBytes);
        }
        if (doc.contains("identity")) {
            const auto& identity = doc["identity"];
            read(identity, "issuers", config.idIssuers);
            read(identity, "audience", config.idAudience);
            read(identity, "jwks_file", config.jwksFile);
            read(identity, "jwks_url", config.jwksUrl);
            read(identity, "skew_seconds", config.idSkewSeconds);
        }
        if (doc.contains("store")) {
            read(doc["store"], "base_url", config.storeBaseUrl);
            read(doc["store"], "service_account_file", config.storeServiceAccountFile);
            read(doc["store"], "timeout_ms", config.storeTimeoutMs);
        }
        if (doc.contains("legal")) {
            read(doc["legal"], "folder", config.legalFolder);
            read(doc["legal"], "default_locale", config.legalDefaultLocale);
            read(doc["legal"], "require_consent", config.requireConsent);
            read(doc["legal"], "require_reconsent", config.requireReconsent);
        }
        if (doc.contains("redeem")) {
            read(doc["redeem"], "per_minute", config.redeemPerMinute);
        }
        read(doc, "dev_services_url", config.devServicesUrl);
        read(doc, "fault_point", config.faultPoint);
    } catch (const json::exception& e) {
        error = std::string("config file has a value of the wrong type: ") + e.what();
        return false;
    }
    return true;
}

// The order matters: development defaults are filled in first, so the checks below see them as if
// they had been configured.
bool finishConfig(ServerConfig& config, std::string& error) {
    if (config.dev && !config.devServicesUrl.empty()) {
        std::string base = config.devServicesUrl;
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        // The issuer is added to the configured ones, whereas the two URLs below are set only
        // where nothing was configured.
        config.idIssuers.insert(base + "/idp");
        if (config.jwksUrl.empty() && config.jwksFile.empty()) {
            config.jwksUrl = base + "/idp/jwks";
        }
        if (config.storeBaseUrl.empty()) {
            config.storeBaseUrl = base + "/store/api/v1";
        }
    }
    // Outside dev mode a fault point from the file has no effect.
    if (!config.dev) {
        config.faultPoint.clear();
    }
    if (config.database.empty()) {
        error = "no database configured (db in the config file or --db)";
        return false;
    }
    if (config.appSecrets.empty()) {
        error = "no app id and secret configured (apps in the config file)";
        return false;
    }
    for (const auto& [id, secret] : config.appSecrets) {
        // The length is counted in bytes: 15 fails, 16 passes. One bad entry rejects the whole
        // config.
        if (id.empty() || secret.size() < 16) {
            error = "every app needs an id and a secret of at least 16 characters";
            return false;
        }
    }
    // In dev mode the services URL already supplies the issuer and the key source, but the
    // audience must still be configured.
    if (config.idAudience.empty() || config.idIssuers.empty() ||
        (config.jwksFile.empty() && config.jwksUrl.empty())) {
        error = "identity needs issuers, an audience (web client id) and a jwks_file or jwks_url";
        return false;
    }
    // A derived URL is checked as well, so a plain http services URL on another host is refused
    // here.
    if (!config.jwksUrl.empty() && !httpsOrDevLoopback(config.jwksUrl, config.dev)) {
        error = "jwks_url must be https (plain http only on loopback with --dev)";
        return false;
    }
    // An empty store URL passes; the store is optional at this point.
    if (!config.storeBaseUrl.empty() && !httpsOrDevLoopback(config.storeBaseUrl, config.dev)) {
        error = "store base_url must be https (plain http only on loopback with --dev)";
        return false;
    }
    // Unequal emptiness means just one of the two is set; both or neither is fine.
    if (config.tlsCertificateFile.empty() != config.tlsPrivateKeyFile.empty()) {
        error = "TLS needs both a certificate and a private key";
        return false;
    }
    return true;
}

}  // namespace server
