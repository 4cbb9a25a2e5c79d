#pragma once
// The loopback online stack of the end-to-end tests, in a throwaway folder of the test: the
// development services (identity provider and store) keeping their data in <folder>/dev, and the
// game server on SQLite (<folder>/server.sqlite) for one app and web client, with its settings in
// <folder>/server.json.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE) && defined(QUILLORY_LEGAL_DIR)
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "java/support/ChildProcess.h"

namespace engine::java::testing {

// Starts the development services; their base URL, or "" when they did not start.
inline std::string StartDevServices(ChildProcess& devservices, const std::filesystem::path& folder,
                                    const std::string& webClient) {
    const int port = devservices.start({QUILLORY_DEVSERVICES_EXE, "--listen", "127.0.0.1:0", "--data",
                                        (folder / "dev").string(), "--client-id", webClient});
    return port > 0 ? "http://127.0.0.1:" + std::to_string(port) : std::string();
}

// Writes the game server's settings (the app and its secret, the web client as the identity
// audience, the development services as store and identity provider) and starts it listening on
// `listen`; its port, or 0 when it did not start.
inline int StartGameServer(ChildProcess& server, const std::filesystem::path& folder,
                           const std::string& devUrl, const std::string& appId, const std::string& appSecret,
                           const std::string& webClient, const std::string& listen = "127.0.0.1:0") {
    const nlohmann::json config = {
        {"listen", listen},
        {"db", "sqlite:" + (folder / "server.sqlite").string()},
        {"apps", {{appId, appSecret}}},
        {"identity", {{"audience", webClient}}},
        {"legal", {{"folder", QUILLORY_LEGAL_DIR}}},
        {"store", {{"service_account_file", (folder / "dev" / "service-account.json").string()}}},
        {"dev_services_url", devUrl},
        // Handlers on the network threads: the client's retries run on a stepped clock that races
        // real-time answers, and a hand-off to the handler pool makes answers come frames later.
        {"workers", 0},
    };
    std::ofstream(folder / "server.json") << config.dump();
    return server.start(
        {QUILLORY_SERVER_EXE, "serve", "--config", (folder / "server.json").string(), "--dev"});
}

}  // namespace engine::java::testing
#endif
