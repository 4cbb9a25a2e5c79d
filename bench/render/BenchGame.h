#pragma once
// What the benchmarks of whole game frames share: the game itself in a window on a fresh in-memory
// profile, medians, and the process's own processor time and peak memory.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/DesktopApp.h"
#include "engine/core/World.h"
#include "engine/render/RenderFrame.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "online/application/bootstrap/OnlineImports.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double medianOf(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Processor time of the whole process so far, every thread, in milliseconds.
inline double processCpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Resident memory of the process now and at its peak so far, in megabytes (from its own status).
inline double residentMb(const char* field = "VmRSS:") {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0.0;
    char line[256];
    double kb = 0.0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atof(line + n);
    std::fclose(f);
    return kb / 1024.0;
}
inline double peakResidentMb() {
    return residentMb("VmHWM:");
}

// The game binary the build made, when there is one and a display to open it on; else the
// benchmark is skipped (its loop still has to run) and empty is returned.
inline std::string gameBinaryOrSkip(benchmark::State& state, const char* binary) {
    if (*binary && std::getenv("DISPLAY"))
        return binary;
    state.SkipWithError("needs the game binary and a display");
    for (auto _ : state) {
    }
    return {};
}

inline double trianglesOf(const engine::RenderFrame& f) {
    double t = 0.0;
    for (const auto* list : {&f.opaque, &f.transparent})
        for (const engine::MeshBatch& b : *list)
            t += static_cast<double>(b.mesh->indices.size() / 3 * b.instances.size());
    for (const engine::QuadBatch& q : f.quads)
        t += static_cast<double>(q.quadCount() * 2);
    for (const engine::OverlayLayer& l : f.overlay)
        t += static_cast<double>(l.quads.size() * 2);
    return t;
}

// The game on a fresh in-memory profile whose player stands at `level`, its online start-up without
// a game server (an empty configuration completes it at once, offline): otherwise the start-up's
// error dialog would cover the frame being measured.
struct Game {
    engine::World world;
    engine::DesktopApp app{world};
    bool open = false;
    std::string error;

    explicit Game(int level) {
        engine::DesktopOptions options;
        options.vsync = false;
        open = app.open(options, error);
        if (!open)
            return;
        Quillory::InputManager::Reset();
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        Quillory::PlayerDataHandler::SetStore(nullptr);
        Quillory::PlayerData d = Quillory::PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = level;
        d.TargetLevel = level;
        d.WatchedTutorial = true;
        Quillory::PlayerDataHandler::SaveData(d);
        world.services().get<online::OnlineImports>().config = online::GoogleSdkLocalConfig{};
        Quillory::GameSetup::Install(world);
        frames(2);
    }
    ~Game() {
        Quillory::PlayerDataHandler::ResetCaches();
        Quillory::InputManager::Reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            app.frame(1.0 / 60.0);
    }
    // With QUILLORY_BENCH_SHOTS naming a folder, the next frame is also written there as `name`.png
    // (for comparing the look before and after a change to the renderer); a frame of no time shows
    // the same moment as the one before.
    void shot(const std::string& name, double seconds = 1.0 / 60.0) {
        if (const char* folder = std::getenv("QUILLORY_BENCH_SHOTS")) {
            app.requestScreenshot(std::filesystem::path(folder) / (name + ".png"));
            app.frame(seconds);
        }
    }
    double timedFrame() {
        const auto start = Clock::now();
        app.frame(1.0 / 60.0);
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

}  // namespace bench
