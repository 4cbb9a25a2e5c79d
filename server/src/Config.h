#pragma once
// The server's settings: a JSON config file, then command-line flags over it. Secrets (app
// secrets, the service-account key, TLS keys) live only in the files named here, never in the code.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace server {

struct ServerConfig {
    std::string listenAddress = "127.0.0.1";
    unsigned short listenPort = 18480;
    int threads = 4;
    std::string database;  // "sqlite:PATH" or "postgresql://..."
    int databasePool = 8;
    bool dev = false;

    std::map<std::string, std::string> appSecrets;  // X-App-Id -> secret
    std::int64_t timestampWindowSeconds = 300;
    std::int64_t sessionTtlSeconds = 7 * 24 * 3600;

    std::string tlsCertificateFile;
    std::string tlsPrivateKeyFile;

    std::size_t headerLimitBytes = 8 * 1024;
    std::size_t bodyLimitBytes = 512 * 1024;
    int readTimeoutMs = 10000;
    int idleTimeoutMs = 30000;
    std::size_t gameDataLimitBytes = 256 * 1024;

    std::set<std::string> idIssuers;
    std::string idAudience;  // the web client id
    std::string jwksFile;
    std::string jwksUrl;
    std::int64_t idSkewSeconds = 60;

    std::string storeBaseUrl;
    std::string storeServiceAccountFile;
    int storeTimeoutMs = 5000;

    std::string legalFolder;
    std::string legalDefaultLocale = "en";
    bool requireConsent = true;
    bool requireReconsent = true;

    int redeemPerMinute = 10;

    // Work off the network threads: handler threads, and requests that may wait for one of them
    // before the server answers 503.
    int workers = 32;
    std::size_t queueLimit = 512;
    // The bearer token a metrics scraper sends; /metrics is not served without one.
    std::string metricsToken;

    // Development only (honoured with --dev): the development services' address fills in the
    // identity and store settings, and a fault point for crash tests.
    std::string devServicesUrl;
    std::string faultPoint;
};

/// Reads a config file into `config`; false with `error` set when it cannot be used.
bool loadConfigFile(const std::string& path, ServerConfig& config, std::string& error);
/// "host:port" into the listen settings.
bool parseListen(const std::string& text, ServerConfig& config);
/// Fills development defaults (with --dev) and checks what a running server needs.
bool finishConfig(ServerConfig& config, std::string& error);

}  // namespace server
