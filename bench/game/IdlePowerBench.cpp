// The processor time of a play screen nobody touches, over `seconds` of wall time in the game's own
// paced main loop (skipped without a display), from the process's own counters:
//   BM_IdleLevelScreen/100/10/0  the loop as the game runs it: frames that would draw what is on
//                                screen already are spared, and a still screen is looked at less
//                                often until something happens
//   BM_IdleLevelScreen/100/10/1  every frame drawn and presented at the target rate (the yardstick:
//                                what the same screen cost before frames were spared)
//   BM_IdleLevelScreen/100/10/2  the game's loop with the mouse held down and moving in a circle
//                                over the board the whole time (a drag): the full rate stays
// Counters: `cpuPercent` of one core (processor time of every thread over wall time), frames
// stepped, drawn and spared, and frames drawn per second.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "render/BenchGame.h"

namespace {

using bench::Clock;

// Holds the left button down and moves the mouse a little around the board's middle every frame.
class CircleDrag final : public engine::World::FrameHook {
  public:
    explicit CircleDrag(int width, int height) : cx_(width / 2), cy_(height / 2) { order = -200; }
    void beginFrame(engine::World&) override {
        SDL_Event e{};
        if (step_ == 0) {
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = SDL_PRESSED;
            e.button.clicks = 1;
            e.button.x = cx_ + 40;
            e.button.y = cy_;
        } else {
            const double a = step_ * 0.1;
            e.type = SDL_MOUSEMOTION;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = cx_ + static_cast<int>(40.0 * std::cos(a));
            e.motion.y = cy_ + static_cast<int>(40.0 * std::sin(a));
        }
        ++step_;
        SDL_PushEvent(&e);
    }

  private:
    int cx_, cy_;
    int step_ = 0;
};

void BM_IdleLevelScreen(benchmark::State& state) {
    bench::Game game(static_cast<int>(state.range(0)));
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    const double seconds = static_cast<double>(state.range(1));
    const int mode = static_cast<int>(state.range(2));
    game.world.scenes().loadScene(Quillory::GameSetup::IngameScene);
    game.frames(60);
    int w = 0, h = 0;
    SDL_GetWindowSize(game.app.window(), &w, &h);
    CircleDrag drag(w, h);
    if (mode == 2)
        game.world.addFrameHook(&drag);
    const engine::GlesRenderDevice& gl = game.app.renderer();
    for (auto _ : state) {
        const int drawn0 = gl.stats().framesDrawn, spared0 = gl.stats().framesSkipped;
        const double cpu0 = bench::processCpuMs();
        const auto start = Clock::now();
        int frames = 0;
        if (mode == 1) {
            const double target = 1.0 / game.world.targetFrameRate();
            for (auto last = start; std::chrono::duration<double>(Clock::now() - start).count() < seconds;) {
                const auto now = Clock::now();
                game.app.frame(std::chrono::duration<double>(now - last).count());
                last = now;
                ++frames;
                const double spent = std::chrono::duration<double>(Clock::now() - now).count();
                if (spent < target)
                    SDL_Delay(static_cast<Uint32>((target - spent) * 1000.0));
            }
        } else {
            frames = game.app.runFor(seconds);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = bench::processCpuMs() - cpu0;
        state.SetIterationTime(wall);
        const int drawn = gl.stats().framesDrawn - drawn0;
        state.counters["cpuPercent"] = cpu / (wall * 1000.0) * 100.0;
        state.counters["frames"] = frames;
        state.counters["drawn"] = drawn;
        state.counters["spared"] = gl.stats().framesSkipped - spared0;
        state.counters["drawnPerSecond"] = drawn / wall;
    }
    if (mode == 2)
        game.world.removeFrameHook(&drag);
}
BENCHMARK(BM_IdleLevelScreen)
    ->Args({100, 10, 0})
    ->Args({100, 10, 1})
    ->Args({100, 10, 2})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
