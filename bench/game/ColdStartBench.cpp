// Cold start of the game binary: each iteration launches it on a fresh profile (under the display
// the benchmark itself runs on) for one frame and reads the time its first frame went up, as the
// game reports it. Iteration time: launch to that report as seen from here (the whole process);
// `afterMainMs`: the game's own figure, counted from its start.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/BenchGame.h"

namespace {

#ifndef QUILLORY_GAME_BINARY
#define QUILLORY_GAME_BINARY ""
#endif

void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const std::string binary = bench::gameBinaryOrSkip(state, QUILLORY_GAME_BINARY);
    if (binary.empty())
        return;
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("quillory-coldstart-" + std::to_string(::getpid()));
    double reported = 0.0;
    int runs = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(profile);
        const std::string command = "'" + binary + "' --profile '" + profile.string() + "' --frames 1 2>&1";
        const auto start = std::chrono::steady_clock::now();
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) {
            state.SkipWithError("cannot launch the game");
            break;
        }
        double seen = -1.0;
        char line[1024];
        while (std::fgets(line, sizeof line, out)) {
            const std::string text = line;
            const auto at = text.find("first frame presented. ms=");
            if (at == std::string::npos || seen >= 0.0)
                continue;
            seen = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            reported += std::atof(text.c_str() + at + 26);
            ++runs;
        }
        ::pclose(out);
        if (seen < 0.0) {
            state.SkipWithError("the game reported no first frame");
            break;
        }
        state.SetIterationTime(seen);
    }
    std::filesystem::remove_all(profile);
    state.counters["afterMainMs"] = runs ? reported / runs : 0.0;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
