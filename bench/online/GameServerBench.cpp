// One game-server call end to end (build, sign, send over loopback, parse, log) and the log
// sanitiser over a 100 KB body.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryCredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/GameServerApi.h"
#include "online/server/GameServerLog.h"
#include "online/support/LoopbackServer.h"

namespace {

// Times a redeem call against a loopback server in the same process, then the log sanitiser on
// large JSON text. For the call, the server gives one fixed reply and the loop drives both client
// and world until the callback reports back. The sanitiser runs once on a complete body and once
// on a cut one, both taken from the same builder outside the timed loop.
struct Host : engine::Component {};

void BM_GameServerCallOverLoopback(benchmark::State& state) {
    // Keeps messages below warning level off the console, where printing them would add to the
    // measured time.
    engine::log::setConsoleLevel(engine::log::Level::Warning);
    online::testing::LoopbackServer server([](const online::testing::RecordedRequest&) {
        return online::testing::LoopbackReply::Http(
            200,
            R"({"code":0,"message":"","data":{"reward":{"items":[{"id":1,"amount":50},{"id":3,"amount":1}]}}})");
    });
    online::GoogleSdkLocalConfig config;
    config.gameServerBaseUrl = server.baseUrl();
    config.appId = "bench-app";
    config.appSecret = "bench-secret-0123456789";
    engine::World world;
    auto* host = world.createObject("Host")->addComponent<Host>();
    online::HttpNetworkClient client;
    engine::MemoryPreferences preferences;
    engine::MemoryCredentialStore credentials;
    online::JwtSession session(preferences, credentials);
    session.Token = "bench-session-token-0123456789";
    online::GameServerApi api(config, client, session);
    for (auto _ : state) {
        bool done = false;
        bool success = false;
        // The callback writes to done and success by reference, so the iteration must not end
        // before it has run; the wait below ensures that.
        api.Redeem(host, {"GIFT-2026"}, [&](const auto& r) {
            done = true;
            success = r.Success;
        });
        // Waiting on the client and stepping the world alternate, since nothing else in this
        // function moves either of them forward.
        while (!done) {
            client.WaitForActivity(1);
            world.step(1.0 / 60.0);
        }
        if (!success)
            state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_GameServerCallOverLoopback)->Unit(benchmark::kMicrosecond);

std::string BodyOf100Kb() {
    std::string body = R"({"code":0,"data":{"token":"eyJhbGciOiJIUzI1NiJ9.payload.signature","items":[)";
    // The size is tested before an item is added, so the last item brings the body to 102400 bytes
    // or more.
    for (int i = 0; body.size() < 100 * 1024; ++i) {
        if (i)
            body += ",";
        body += R"({"id":)" + std::to_string(i) + R"(,"purchase_token":"tok-)" + std::to_string(i) +
                R"(-abcdefghijklmnop","name":"Item number )" + std::to_string(i) + R"(","amount":5})";
    }
    return body + "]}}";
}

void BM_SanitizeJson100Kb(benchmark::State& state) {
    const std::string body = BodyOf100Kb();
    for (auto _ : state)
        benchmark::DoNotOptimize(online::GameServerLog::SanitizeJson(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SanitizeJson100Kb)->Unit(benchmark::kMicrosecond);

void BM_SanitizeCutBody100Kb(benchmark::State& state) {
    // The full body is longer than 102400 bytes, so this keeps exactly 102393 and loses at least
    // the closing brackets, leaving JSON that does not parse as a whole.
    const std::string body = BodyOf100Kb().substr(0, 100 * 1024 - 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(online::GameServerLog::SanitizeJson(body));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SanitizeCutBody100Kb)->Unit(benchmark::kMicrosecond);

}  // namespace
