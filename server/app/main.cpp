// quillory-server: the game server, and the gift-code tool working on the same database.
//
//   quillory-server [serve] [--config FILE] [--listen HOST:PORT] [--db URL] [--dev]
//   quillory-server codes add CODE --reward JSON [--max-uses N] [--expires UNIX_SECONDS]
//   quillory-server codes list|disable CODE          (codes take --config FILE or --db URL too)
//   quillory-server --help
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "ServerApp.h"

using namespace server;

namespace {

const char* const kUsage =
    "usage: quillory-server [serve] [--config FILE] [--listen HOST:PORT] [--db URL] [--dev]\n"
    "       quillory-server codes add CODE --reward JSON [--max-uses N] [--expires UNIX_SECONDS]\n"
    "       quillory-server codes list\n"
    "       quillory-server codes disable CODE\n"
    "\n"
    "--db URL is the database, over the config file's \"db\":\n"
    "       sqlite:PATH                                   one SQLite file, one server process\n"
    "       postgresql://USER[:PASSWORD]@HOST:PORT/NAME   PostgreSQL, shared by several servers\n"
    "       (a password is better kept in ~/.pgpass or PGPASSFILE than on the command line)\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char holds for non-ASCII bytes on many platforms.
std::string upper(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

int codesCommand(Storage& storage, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& options) {
    if (args.empty()) {
        return usage();
    }
    if (args[0] == "list") {
        for (const auto& code : storage.listGiftCodes()) {
            const std::string limit =
                code.maxUses == 0 ? std::string("unlimited") : std::to_string(code.maxUses);
            const std::string expires =
                code.expiresAt == 0 ? std::string("never") : std::to_string(code.expiresAt);
            std::cout << code.code << "\tuses=" << code.uses << "/" << limit << "\texpires=" << expires
                      << "\t" << (code.disabled ? "disabled" : "enabled") << "\treward=" << code.reward
                      << "\n";
        }
        return 0;
    }
    if (args.size() < 2) {
        return usage();
    }
    const std::string code = upper(args[1]);
    if (code.empty() || code.size() > 64) {
        std::cerr << "a code has 1 to 64 characters\n";
        return 2;
    }
    if (args[0] == "disable") {
        if (!storage.disableGiftCode(code)) {
            std::cerr << "no such code: " << code << "\n";
            return 1;
        }
        std::cout << "disabled " << code << "\n";
        return 0;
    }
    if (args[0] != "add") {
        return usage();
    }
    const auto reward = options.find("reward");
    if (reward == options.end()) {
        std::cerr << "codes add needs --reward JSON\n";
        return 2;
    }
    // Kept in the order it was written: the player's reward message lists the items that way.
    const auto parsed = nlohmann::ordered_json::parse(reward->second, nullptr, false);
    if (!parsed.is_object() && !parsed.is_array()) {
        std::cerr << "--reward must be a JSON object or array\n";
        return 2;
    }
    GiftCode gift;
    gift.code = code;
    gift.reward = parsed.dump();
    try {
        gift.maxUses = options.count("max-uses") ? std::stoll(options.at("max-uses")) : 0;
        gift.expiresAt = options.count("expires") ? std::stoll(options.at("expires")) : 0;
    } catch (...) {
        std::cerr << "--max-uses and --expires take whole numbers\n";
        return 2;
    }
    gift.createdAt = static_cast<std::int64_t>(std::time(nullptr));
    if (!storage.addGiftCode(gift)) {
        std::cerr << "code exists already: " << code << "\n";
        return 1;
    }
    std::cout << "added " << code << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The log goes to stderr; stdout carries only the "listening PORT" line for whoever started us.
    spdlog::set_default_logger(spdlog::stderr_color_mt("quillory"));
    std::vector<std::string> args;
    std::map<std::string, std::string> options;
    bool dev = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dev") {
            dev = true;
        } else if (arg.rfind("--", 0) == 0) {
            if (i + 1 >= argc) {
                return usage();
            }
            options[arg.substr(2)] = argv[++i];
        } else {
            args.push_back(arg);
        }
    }
    ServerConfig config;
    config.dev = dev;
    std::string error;
    if (options.count("config") && !loadConfigFile(options["config"], config, error)) {
        std::cerr << "quillory-server: " << error << "\n";
        return 1;
    }
    if (options.count("listen") && !parseListen(options["listen"], config)) {
        std::cerr << "quillory-server: --listen takes HOST:PORT\n";
        return 2;
    }
    if (options.count("db")) {
        config.database = options["db"];
    }
    if (!args.empty() && args[0] == "codes") {
        try {
            auto storage = openStorage(config.database, 1);
            storage->migrate();
            return codesCommand(*storage, std::vector<std::string>(args.begin() + 1, args.end()), options);
        } catch (const std::exception& e) {
            std::cerr << "quillory-server: " << e.what() << "\n";
            return 1;
        }
    }
    if (!args.empty() && args[0] != "serve") {
        return usage();
    }
    if (!finishConfig(config, error)) {
        std::cerr << "quillory-server: " << error << "\n";
        return 1;
    }
    // Signals are taken by one thread with sigwait, so no handler runs inside the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    ServerApp app(config);
    if (!app.start(error)) {
        std::cerr << "quillory-server: " << error << "\n";
        return 1;
    }
    std::printf("listening %u\n", static_cast<unsigned>(app.port()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    spdlog::info("signal {}: finishing requests in flight and stopping", received);
    app.stop();
    spdlog::info("stopped");
    return 0;
}
