// Whole frames of the real game drawn by the GLES backend in a window (skipped without a display),
// each beside a yardstick measured in the same process:
//   BM_LevelFrameAgainstCubes/100  the play screen of a packaged level with its HUD as the game
//                                  draws a still board (`levelMs`: over its kept scene), the same
//                                  frame with the whole scene drawn (`wholeMs`, as while the camera
//                                  moves), and its yardstick (BoxFrame: the same board as plain
//                                  unlit boxes, drawn whole), in turn on the same context; `ratio`
//                                  and `wholeRatio` are those two over the boxes (medians)
//   BM_MapFrame                    the level map as the player first sees it
//   BM_HudOverlay/100              the play screen of a level drawn three ways in turn: the overlay
//                                  from the shared atlas (as the game draws it), from one texture
//                                  per image (as it was drawn before the atlas), and without the
//                                  overlay; `hudMs` is what the overlay adds to a frame (median
//                                  frame with it less the median without), per way
// Counters: median milliseconds, triangles and mesh instances drawn, draw calls, and the processor
// time a frame costs summed over every thread of the process (`cpuMs`: the software rasteriser's
// workers included), which a busy machine disturbs less than the wall time.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "engine/app/DesktopApp.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/ImageFile.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"

namespace {

using bench::Clock;
using bench::Game;
using bench::medianOf;
using bench::processCpuMs;
using bench::trianglesOf;

// The yardstick of a frame: every mesh instance it draws (blocks, cups, tiles, borders, doors) as a
// plain unlit box filling that mesh's bounds, seen by the same camera, without background, world
// quads or overlay. It covers at least the screen area the frame's meshes cover, with the cheapest
// shading there is, so the frame's time over the yardstick's measures shading, overdraw and the
// HUD rather than how much of the screen the board takes.
struct BoxFrame {
    engine::World world;
    BoxFrame(engine::World& level, const engine::RenderFrame& frame) {
        world.services().get<engine::Screen>() = level.services().get<engine::Screen>();
        const engine::Camera* seen = engine::Camera::main(level);
        engine::Object* cam = world.createObject("Camera");
        cam->setPosition(seen->object().position());
        cam->setRotation(seen->object().rotation());
        engine::Camera* camera = cam->addComponent<engine::Camera>();
        camera->fieldOfView = seen->fieldOfView;
        camera->nearClip = seen->nearClip;
        camera->farClip = seen->farClip;
        camera->orthographic = seen->orthographic;
        camera->orthographicSize = seen->orthographicSize;
        camera->backgroundColor = seen->backgroundColor;
        const auto material = engine::Material::create("Box", engine::Shading::Unlit);
        for (const auto* list : {&frame.opaque, &frame.transparent})
            for (const engine::MeshBatch& b : *list) {
                auto box = std::make_shared<engine::Mesh>();
                const glm::vec3 lo = b.mesh->boundsMin(), hi = b.mesh->boundsMax();
                engine::MeshBuilder(*box).box((lo + hi) * 0.5f, hi - lo);
                for (const engine::DrawInstance& i : b.instances) {
                    glm::vec3 scale, at, skew;
                    glm::quat turn;
                    glm::vec4 perspective;
                    glm::decompose(i.model, scale, turn, at, skew, perspective);
                    engine::Object* o = world.createObject("Box");
                    o->setPosition(at);
                    o->setRotation(turn);
                    o->setLocalScale(scale);
                    engine::MaterialPropertyBlock colour;
                    colour.setColor("_Color", i.color);
                    o->addComponent<engine::MeshRenderer>(box, material)->setPropertyBlock(colour);
                }
            }
    }
};

void BM_LevelFrameAgainstCubes(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    game.world.scenes().loadScene(Quillory::GameSetup::IngameScene);
    game.frames(60);
    const std::string level = std::to_string(state.range(0));
    game.shot("level-" + level);
    engine::GlesRenderDevice& gl = game.app.renderer();
    const engine::RenderFrame& frame = gl.lastFrame();
    const double triangles = trianglesOf(frame);
    const auto instances = frame.meshInstanceCount();
    const int draws = gl.stats().drawCalls;
    // The same frame with the whole scene drawn, as when the camera moves.
    gl.setKeptScene(false);
    game.shot("level-" + level + "-whole", 0.0);
    const int wholeDraws = gl.stats().drawCalls;
    BoxFrame cubes(game.world, frame);
    gl.render(cubes.world);  // uploads
    if (const char* folder = std::getenv("QUILLORY_BENCH_SHOTS"))
        engine::writePng(gl.readPixels(), std::filesystem::path(folder) / ("yardstick-" + level + ".png"));
    // In turn: the level's frame as the game draws a still board (over its kept scene), the same
    // frame drawn whole, and the yardstick, drawn whole too.
    std::vector<double> levelMs, wholeMs, cubeMs;
    double levelCpu = 0.0, wholeCpu = 0.0, cubeCpu = 0.0;
    auto timed = [&](const std::function<void()>& draw, std::vector<double>& ms, double& cpu) {
        const double cpu0 = processCpuMs();
        const auto start = Clock::now();
        draw();
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu += processCpuMs() - cpu0;
        return ms.back();
    };
    const int copies0 = gl.stats().layerCopies, layerDraws0 = gl.stats().layerDraws;
    for (auto _ : state) {
        gl.setKeptScene(true);
        state.SetIterationTime(timed([&] { game.app.frame(1.0 / 60.0); }, levelMs, levelCpu) / 1000.0);
        gl.setKeptScene(false);
        timed([&] { game.app.frame(1.0 / 60.0); }, wholeMs, wholeCpu);
        timed(
            [&] {
                gl.render(cubes.world);
                SDL_GL_SwapWindow(game.app.window());
            },
            cubeMs, cubeCpu);
    }
    gl.setKeptScene(true);
    const double l = medianOf(levelMs), w = medianOf(wholeMs), c = medianOf(cubeMs);
    state.counters["levelMs"] = l;
    state.counters["wholeMs"] = w;
    state.counters["cubesMs"] = c;
    state.counters["ratio"] = c > 0.0 ? l / c : 0.0;
    state.counters["wholeRatio"] = c > 0.0 ? w / c : 0.0;
    const auto frames = static_cast<double>(std::max<std::size_t>(levelMs.size(), 1));
    state.counters["cpuMs"] = levelCpu / frames;
    state.counters["wholeCpuMs"] = wholeCpu / frames;
    state.counters["cubesCpuMs"] = cubeCpu / frames;
    state.counters["triangles"] = triangles;
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["drawCalls"] = draws;
    state.counters["wholeDrawCalls"] = wholeDraws;
    // Level frames drawn over the kept scene, and how many of them had to draw it first.
    state.counters["keptFrames"] = gl.stats().layerCopies - copies0;
    state.counters["sceneDraws"] = gl.stats().layerDraws - layerDraws0;
}
BENCHMARK(BM_LevelFrameAgainstCubes)
    ->Arg(1)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

void BM_MapFrame(benchmark::State& state) {
    Game game(30);
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    game.world.scenes().loadScene(Quillory::GameSetup::LevelScene);
    game.frames(90);
    game.shot("map");
    std::vector<double> ms;
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
        ms.push_back(game.timedFrame());
        state.SetIterationTime(ms.back() / 1000.0);
    }
    const double cpu = processCpuMs() - cpu0;
    const engine::RenderFrame& f = game.app.renderer().lastFrame();
    state.counters["medianMs"] = medianOf(ms);
    state.counters["cpuMs"] = cpu / static_cast<double>(std::max<std::size_t>(ms.size(), 1));
    state.counters["triangles"] = trianglesOf(f);
    state.counters["instances"] = static_cast<double>(f.meshInstanceCount());
    state.counters["drawCalls"] = game.app.renderer().stats().drawCalls;
}
BENCHMARK(BM_MapFrame)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_HudOverlay(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    if (!game.open) {
        state.SkipWithError(("no display: " + game.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    using Drawing = engine::GlesRenderDevice::OverlayDrawing;
    engine::GlesRenderDevice& gl = game.app.renderer();
    game.world.scenes().loadScene(Quillory::GameSetup::IngameScene);
    game.frames(60);
    constexpr Drawing kWays[] = {Drawing::Atlas, Drawing::PerImage, Drawing::Off};
    std::vector<double> ms[3];
    int draws[3] = {}, overlayDraws[3] = {};
    double quads = 0.0;
    for (auto _ : state) {
        for (int way = 0; way < 3; ++way) {
            gl.setOverlayDrawing(kWays[way]);
            ms[way].push_back(game.timedFrame());
            draws[way] = gl.stats().drawCalls;
            overlayDraws[way] = gl.stats().overlayDrawCalls;
            if (way == 0) {
                quads = static_cast<double>(gl.stats().overlayQuads);
                state.SetIterationTime(ms[way].back() / 1000.0);
            }
        }
    }
    gl.setOverlayDrawing(Drawing::Atlas);
    const double atlas = medianOf(ms[0]), perImage = medianOf(ms[1]), off = medianOf(ms[2]);
    state.counters["frameMs"] = atlas;
    state.counters["perImageFrameMs"] = perImage;
    state.counters["noHudFrameMs"] = off;
    state.counters["hudMs"] = atlas - off;
    state.counters["perImageHudMs"] = perImage - off;
    state.counters["hudDraws"] = overlayDraws[0];
    state.counters["perImageHudDraws"] = overlayDraws[1];
    state.counters["drawCalls"] = draws[0];
    state.counters["perImageDrawCalls"] = draws[1];
    state.counters["hudQuads"] = quads;
}
BENCHMARK(BM_HudOverlay)
    ->Arg(1)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace
