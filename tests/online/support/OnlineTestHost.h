#pragma once
// Hosting and driving transport routines in tests: a stepped world, a host object, and a loop that
// steps frames until a condition holds, waiting on the transport's sockets (never sleeping) between
// frames, bounded in wall time.
#include <chrono>
#include <memory>

#include "engine/core/Object.h"
#include "online/network/HttpNetworkClient.h"
#include "support/SteppedWorld.h"

namespace online::testing {

struct RoutineHost : engine::Component {};

class TransportHarness {
  public:
    explicit TransportHarness(HttpNetworkClient::Options options = {})
        : client(std::make_unique<HttpNetworkClient>(std::move(options))) {
        host = world->createObject("Host")->addComponent<RoutineHost>();
    }

    // Steps frames until done() holds or maxSeconds of wall time pass; true when done() held.
    template <class Done>
    bool StepUntil(Done done, double maxSeconds = 5.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            client->WaitForActivity(5);
            world.frame();
        }
        return true;
    }

    // Sends one request and waits for its response; nullopt when none came in time.
    std::optional<NetworkResponse> Exchange(NetworkRequest request, double maxSeconds = 5.0) {
        auto result = std::make_shared<std::optional<NetworkResponse>>();
        host->startRoutine(
            client->Send(std::move(request), [result](const NetworkResponse& r) { *result = r; }));
        StepUntil([&] { return result->has_value(); }, maxSeconds);
        return *result;
    }

    engine::testing::SteppedWorld world;
    std::unique_ptr<HttpNetworkClient> client;
    RoutineHost* host = nullptr;
};

inline NetworkRequest Get(std::string url, std::int32_t timeout = 5) {
    NetworkRequest r;
    r.Url = std::move(url);
    r.Method = "GET";
    r.TimeoutSeconds = timeout;
    return r;
}

}  // namespace online::testing
