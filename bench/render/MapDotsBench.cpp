// The level map with many dots, drawn by the GLES backend in a window (skipped without a display):
//   BM_MapDots/<dots>/0  the map at rest on the player's dot, the middle one of <dots>
//   BM_MapDots/<dots>/1  the map while it glides: each measured frame starts a new glide to the far
//                        end of the strip and back, so every frame moves every dot and label
// The map is given <dots> levels; those past the packaged ones are added as resources too, as a release
// that ships them adds their files.
// Counters: median milliseconds and processor time a frame (every thread of the process), mesh
// instances and draw calls of the last frame, `buildMs` (the frame that builds the map) and
// `mapMb`, the resident memory the map scene added over the home scene it replaced (run one case
// alone with --benchmark_filter for it: a later case reuses what an earlier one freed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/MapManager.h"
#include "render/BenchGame.h"

namespace {

using bench::Clock;

void BM_MapDots(benchmark::State& state) {
    const int dots = static_cast<int>(state.range(0));
    const bool gliding = state.range(1) != 0;
    bench::Game game(dots / 2);
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    engine::Resources& resources = game.world.resources();
    for (int n = Quillory::ShippedLevels::Count(resources) + 1; n <= dots; ++n)
        resources.addOverride(Quillory::ShippedLevels::ResourceName(n), "{}");
    game.frames(30);
    const double homeMb = bench::residentMb();
    game.world.scenes().loadNow(Quillory::GameSetup::LevelScene);
    Quillory::MapManager* map = Quillory::MapManager::Instance();
    if (map)
        map->totalLevels = dots;               // fewer than the packaged levels too
    const double buildMs = game.timedFrame();  // the map builds at its start
    if (!map || static_cast<int>(map->levelItems.size()) != dots) {
        state.SkipWithError("the map did not build its dots");
        for (auto _ : state) {
        }
        return;
    }
    game.frames(90);
    game.shot("map-" + std::to_string(dots));
    const double mapMb = bench::residentMb() - homeMb;
    std::vector<double> ms;
    const double cpu0 = bench::processCpuMs();
    bool toTop = true;
    for (auto _ : state) {
        if (gliding && std::abs(map->StripZ() - map->targetZ) < 1.0f) {
            map->targetZ = toTop ? map->upperLimit : map->lowerLimit;
            toTop = !toTop;
        }
        ms.push_back(game.timedFrame());
        state.SetIterationTime(ms.back() / 1000.0);
    }
    const double cpu = bench::processCpuMs() - cpu0;
    const engine::RenderFrame& f = game.app.renderer().lastFrame();
    state.counters["medianMs"] = bench::medianOf(ms);
    state.counters["cpuMs"] = cpu / static_cast<double>(std::max<std::size_t>(ms.size(), 1));
    state.counters["instances"] = static_cast<double>(f.meshInstanceCount());
    state.counters["drawCalls"] = game.app.renderer().stats().drawCalls;
    state.counters["buildMs"] = buildMs;
    state.counters["mapMb"] = mapMb;
}
BENCHMARK(BM_MapDots)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace
