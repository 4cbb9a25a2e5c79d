// One rendered frame of a full board: every cell a block with its four cups, on its floor tile.
//   BM_BuildFrame   gathering and batching the frame (what every backend does), headless
//   BM_GlesFrame    the same frame drawn by the GLES backend in a window (skipped without a display),
//                   the still board copied from the renderer's kept scene; BM_GlesFrameWhole with
//                   the whole scene drawn every frame
// Counters: draw calls of the frame, mesh instances drawn. The draw calls stay the same whatever
// the size of the board, because objects of one model and material are drawn together.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/DesktopApp.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "game/art/ArtPalette.h"
#include "game/art/BoardModels.h"

namespace {

using Quillory::ArtPalette;
using Quillory::BoardModels;

void buildFullBoard(engine::World& world, int width, int height) {
    engine::Object* cam = world.createObject("Camera");
    const float span = static_cast<float>(std::max(width, height));
    cam->setPosition({0.0f, span * 1.3f, -span * 0.8f});
    cam->setEulerAngles({58.0f, 0.0f, 0.0f});
    cam->addComponent<engine::Camera>()->fieldOfView = 50.0f;
    world.createObject("Background")->addComponent<engine::BackgroundGradient>();
    world.createObject("Light")->setEulerAngles({55.0f, -30.0f, 0.0f});
    world.find("Light")->addComponent<engine::DirectionalLight>();
    const auto tileMat = engine::Material::create("Tile", engine::Shading::Lit, ArtPalette::tile());
    const auto boardMat = engine::Material::create("Board", engine::Shading::Lit);
    engine::MaterialPropertyBlock block;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const glm::vec3 centre(static_cast<float>(x) - (width - 1) * 0.5f, 0.0f,
                                   static_cast<float>(y) - (height - 1) * 0.5f);
            engine::Object* tile = world.createObject("Tile");
            tile->setPosition(centre);
            tile->addComponent<engine::MeshRenderer>(BoardModels::tile(), tileMat);
            engine::Object* b = world.createObject("Block");
            b->setPosition(centre + glm::vec3(0.0f, 0.25f, 0.0f));
            block.setColor("_Color", ArtPalette::puzzleColor((x * 7 + y * 3) % ArtPalette::colorCount));
            b->addComponent<engine::MeshRenderer>(BoardModels::block(BoardModels::Shape::Single), boardMat)
                ->setPropertyBlock(block);
            for (const glm::vec3& anchor : BoardModels::cupAnchors()) {
                engine::Object* cup = world.createObject("Cup", b);
                cup->setLocalPosition(anchor);
                cup->addComponent<engine::MeshRenderer>(BoardModels::cup(), boardMat)
                    ->setPropertyBlock(block);
            }
        }
}

void BM_BuildFrame(benchmark::State& state) {
    engine::World world;
    buildFullBoard(world, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    engine::RenderFrame frame;
    for (auto _ : state) {
        frame = engine::FrameBuilder::build(world, 540, 960);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    state.counters["drawCalls"] = frame.drawCalls();
    state.counters["instances"] = static_cast<double>(frame.meshInstanceCount());
}
BENCHMARK(BM_BuildFrame)->Args({10, 12})->Args({50, 50})->Unit(benchmark::kMicrosecond);

// With `whole` the scene is drawn whole every frame, as while the camera moves; else a still board
// is drawn once into the renderer's kept scene and copied from there.
void glesFrame(benchmark::State& state, bool whole) {
    engine::World world;
    engine::DesktopApp app(world);
    std::string error;
    engine::DesktopOptions options;
    options.vsync = false;
    if (!app.open(options, error)) {
        state.SkipWithError(("no display: " + error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    buildFullBoard(world, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    app.renderer().setKeptScene(!whole);
    app.frame(1.0 / 60.0);  // uploads
    if (const char* folder = std::getenv("QUILLORY_BENCH_SHOTS")) {
        app.requestScreenshot(std::filesystem::path(folder) /
                              ("board-" + std::to_string(state.range(0)) + "x" +
                               std::to_string(state.range(1)) + (whole ? "-whole" : "") + ".png"));
        app.frame(1.0 / 60.0);
    }
    for (auto _ : state) {
        app.frame(1.0 / 60.0);
        glFinish();
    }
    state.counters["drawCalls"] = app.renderer().stats().drawCalls;
    state.counters["instances"] = static_cast<double>(app.renderer().lastFrame().meshInstanceCount());
}
void BM_GlesFrame(benchmark::State& state) {
    glesFrame(state, false);
}
void BM_GlesFrameWhole(benchmark::State& state) {
    glesFrame(state, true);
}
BENCHMARK(BM_GlesFrame)->Args({10, 12})->Args({50, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlesFrameWhole)->Args({10, 12})->Args({50, 50})->Unit(benchmark::kMillisecond);

}  // namespace
