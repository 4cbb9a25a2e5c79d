// Resident memory of the game (skipped without a display):
//   BM_LevelPlaysMemory/100/50  level 100 played 50 times in a row in this process (the play scene
//                               loaded, 60 frames, back to the level map, 10 frames), the way the
//                               game runs without its Java stand-ins (no JVM is started here),
//                               with its sound on SDL's silent driver; the resident memory after
//                               every play is printed (the curve), and `growthMb` is the last
//                               play's over the first's. Run it alone
//                               (--benchmark_filter), for `peakMb` is the process's whole peak.
//   BM_GamePeakMemory/100       the game binary itself with level 100 for 120 frames on a fresh
//                               profile, as the player starts it (its Java stand-ins' JVM
//                               included); `peakMb` is its peak resident memory as the system
//                               counted it
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sdl/SdlAudio.h"
#include "engine/core/SceneManager.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "render/BenchGame.h"

extern char** environ;

namespace {

#ifndef QUILLORY_GAME_BINARY
#define QUILLORY_GAME_BINARY ""
#endif

void BM_LevelPlaysMemory(benchmark::State& state) {
    const double before = bench::residentMb();
    bench::Game game(static_cast<int>(state.range(0)));
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    // Sound as the game has it after its first frame (SDL's silent driver: no sound card needed),
    // for the music it holds is part of its memory.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string audioError;
    std::unique_ptr<engine::SdlAudio> audio =
        engine::SdlAudio::open(game.world.resources().root(), audioError);
    if (audio) {
        audio->continueFrom(game.world.services().get<engine::AudioDevice>());
        game.world.services().set<engine::AudioDevice>(std::move(audio));
    }
    const int plays = static_cast<int>(state.range(1));
    std::vector<double> curve;
    for (auto _ : state) {
        for (int i = 0; i < plays; ++i) {
            game.world.scenes().loadScene(Quillory::GameSetup::IngameScene);
            game.frames(60);
            game.world.scenes().loadScene(Quillory::GameSetup::LevelScene);
            game.frames(10);
            curve.push_back(bench::residentMb());
        }
    }
    std::string line = "resident MB after each play:";
    for (double mb : curve)
        line += " " + std::to_string(static_cast<int>(mb + 0.5));
    std::printf("%s\n", line.c_str());
    state.counters["beforeGameMb"] = before;
    state.counters["firstPlayMb"] = curve.front();
    state.counters["lastPlayMb"] = curve.back();
    state.counters["growthMb"] = curve.back() - curve.front();
    state.counters["peakMb"] = bench::peakResidentMb();
    state.counters["atlasPages"] = game.app.renderer().stats().atlasPages;
}
BENCHMARK(BM_LevelPlaysMemory)->Args({100, 50})->Iterations(1)->Unit(benchmark::kSecond);

void BM_GamePeakMemory(benchmark::State& state) {
    const std::string binary = bench::gameBinaryOrSkip(state, QUILLORY_GAME_BINARY);
    if (binary.empty())
        return;
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("quillory-memory-" + std::to_string(::getpid()));
    const std::string level = std::to_string(state.range(0));
    double peak = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(profile);
        const std::string profileArg = profile.string();
        std::vector<const char*> argv = {binary.c_str(), "--profile",   profileArg.c_str(),
                                         "--level",      level.c_str(), "--frames",
                                         "120",          nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed =
            posix_spawn(&pid, binary.c_str(), &quiet, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) {
            state.SkipWithError("cannot launch the game");
            break;
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    std::filesystem::remove_all(profile);
    state.counters["peakMb"] = peak;
}
BENCHMARK(BM_GamePeakMemory)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
