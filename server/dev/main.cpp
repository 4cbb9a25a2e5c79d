// quillory-devservices: the development identity provider and app store, on loopback only.
//
//   quillory-devservices [--listen 127.0.0.1:18481] [--data DIR] [--client-id ID] [--issuer URL]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "DevServices.h"

int main(int argc, char** argv) {
    // The log goes to stderr; stdout carries only the "listening PORT" line for whoever started us.
    spdlog::set_default_logger(spdlog::stderr_color_mt("quillory"));
    devservices::DevOptions options;
    const char* const usage =
        "usage: quillory-devservices [--listen HOST:PORT] [--data DIR] [--client-id ID] [--issuer URL]\n"
        "  --listen     loopback address to serve on (default 127.0.0.1:18481; port 0 picks a free one)\n"
        "  --data       folder for the signing keys and the store's purchases\n"
        "  --client-id  the web client id the ID tokens are issued for\n"
        "  --issuer     the issuer written into ID tokens (default: this service's own address)\n"
        "The game server points at these services with dev_services_url (or QUILLORY_DEVSERVICES_URL for\n"
        "the game and its helpers) and --dev; its database is its own --db sqlite:PATH or\n"
        "postgresql://USER@HOST:PORT/NAME.\n";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << usage;
            return 0;
        }
    }
    std::map<std::string, std::string> flags;
    for (int i = 1; i + 1 < argc; i += 2) {
        flags[argv[i]] = argv[i + 1];
    }
    if (argc % 2 == 0) {
        std::cerr << usage;
        return 2;
    }
    if (flags.count("--listen")) {
        const std::string listen = flags["--listen"];
        const auto colon = listen.rfind(':');
        if (colon == std::string::npos) {
            std::cerr << "--listen takes HOST:PORT\n";
            return 2;
        }
        options.address = listen.substr(0, colon);
        options.port = static_cast<unsigned short>(std::stoi(listen.substr(colon + 1)));
    }
    if (flags.count("--data")) {
        options.dataFolder = flags["--data"];
    } else {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        options.dataFolder =
            std::string(xdg && *xdg ? xdg : (std::string(home ? home : ".") + "/.local/share")) +
            "/quillory/devservices";
    }
    if (flags.count("--client-id")) {
        options.webClientId = flags["--client-id"];
    }
    if (flags.count("--issuer")) {
        options.issuer = flags["--issuer"];
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    server::SystemClock clock;
    devservices::DevServices services(options, clock);
    try {
        services.start();
    } catch (const std::exception& e) {
        std::cerr << "quillory-devservices: " << e.what() << "\n";
        return 1;
    }
    std::printf("listening %u\n", static_cast<unsigned>(services.port()));
    std::fflush(stdout);
    spdlog::info("quillory-devservices on {} (data in {})", services.baseUrl(), options.dataFolder);
    int received = 0;
    sigwait(&signals, &received);
    services.stop();
    return 0;
}
