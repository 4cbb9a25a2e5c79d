// The level solver: how many states it explores per second on the shipped level that needs the
// largest search, how long it takes to solve every shipped level, and how long the generator takes
// to make a level of the 8x10 boards again.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Resources.h"
#include "game/authoring/LevelGenerator.h"
#include "game/authoring/LevelSolver.h"
#include "game/board/LevelJson.h"
#include "game/progress/ShippedLevels.h"

namespace {

using namespace Quillory;

// The levels load on the first call and stay for the whole process, so callers that fetch them
// before their loop keep file reading out of the measured time. Inside the body, the name before
// `::` skips functions in lookup, so `ShippedLevels::Count` doesn't clash with this function's own
// name.
const std::vector<LevelData>& ShippedLevels() {
    static const std::vector<LevelData> levels = [] {
        std::vector<LevelData> out;
        const engine::Resources resources(engine::Resources::packagedRoot());
        // Numbers start at 1, and one that fails to load is left out, so an index here need not be
        // the level number minus one.
        for (int n = 1; n <= ShippedLevels::Count(resources); ++n)
            if (auto level = LevelJson::Load(resources, n))
                out.push_back(std::move(*level));
        return out;
    }();
    return levels;
}

// Solves each loaded level once, on the first call, and keeps a pointer into the static list,
// which stays valid because that list never changes afterwards. At least one level must have
// loaded for `front()`.
const LevelData& HardestLevel() {
    static const LevelData* hardest = [] {
        const LevelData* best = &ShippedLevels().front();
        std::uint64_t most = 0;
        for (const LevelData& level : ShippedLevels()) {
            const std::uint64_t states = LevelSolver::Solve(level).statesExplored;
            // The strict comparison keeps the earliest level on a tie; unsolved levels count by
            // their explored states too.
            if (states > most)
                most = states, best = &level;
        }
        return best;
    }();
    return *hardest;
}

void BM_SolverStatesPerSecond(benchmark::State& state) {
    // Picked before the loop, since the first call solves the whole set.
    const LevelData& level = HardestLevel();
    std::uint64_t states = 0;
    for (auto _ : state) {
        const LevelSolver::Result r = LevelSolver::Solve(level);
        benchmark::DoNotOptimize(r.solved);
        states += r.statesExplored;
    }
    state.counters["level"] = level.levelNumber;
    // The total is divided by the iterations here and by the elapsed time below: three iterations
    // of 2000 states add up to 6000 and show as 2000.
    state.counters["states"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kAvgIterations);
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolverStatesPerSecond)->Unit(benchmark::kMillisecond);

void BM_SolveAllShippedLevels(benchmark::State& state) {
    const std::vector<LevelData>& levels = ShippedLevels();
    std::uint64_t states = 0;
    for (auto _ : state) {
        int solved = 0;
        for (const LevelData& level : levels) {
            const LevelSolver::Result r = LevelSolver::Solve(level);
            solved += r.solved ? 1 : 0;
            states += r.statesExplored;
        }
        // Using the count keeps the compiler from dropping the solver's results.
        benchmark::DoNotOptimize(solved);
    }
    state.counters["levels"] = static_cast<double>(levels.size());
    state.counters["states_per_s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveAllShippedLevels)->Unit(benchmark::kMillisecond);

// Making one shipped level again from the run's seed, every candidate board drawn and solved.
void BM_GenerateLevel(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::int32_t attempts = 0;
    for (auto _ : state) {
        const LevelGenerator::Result made = LevelGenerator::ForLevel(n, 11, SolverSettings{});
        benchmark::DoNotOptimize(made.ok);
        // Overwritten rather than summed, so the counter shows the last run's attempts.
        attempts = made.attempts;
    }
    state.counters["attempts"] = attempts;
}
BENCHMARK(BM_GenerateLevel)->Arg(141)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
