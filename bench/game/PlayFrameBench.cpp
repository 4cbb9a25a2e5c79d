// One frame of play on the real play scene: the controller's input step with a piece held and
// dragged, the level clock, every decay countdown and flames animation, the board objects and the
// routines. Boards of 10 x 12 and 50 x 50 with two-cell pieces on a third of the cells, one block in
// twelve decaying (with a countdown long enough not to burn) and doors along the border; the third
// argument adds that many cups in flight (on paths too long to land while measured), as when
// several pieces empty through their doors at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/render/Camera.h"
#include "game/board/CupController.h"
#include "game/board/GridManager.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/PlayScene.h"

namespace {

using namespace Quillory;

LevelData PlayLevel(int w, int h) {
    LevelData level;
    level.InitializeGrid(w, h);
    level.gridData->FillAll();
    level.totalLevelTime = 1.0e7f;
    int id = 0;
    for (int y = 1; y < h - 1; y += 3)
        for (int x = 1; x + 1 < w - 1; x += 3) {
            ++id;
            BlockData b(id, static_cast<PuzzleColor>(id % 9));
            b.positions = {{x, y}, {x + 1, y}};
            if (id % 6 == 0) {
                b.SetCellState({x, y}, BlockState::Decay);
                b.SetCellDecayTime({x, y}, 1.0e6f);
            }
            level.blocks.push_back(std::move(b));
        }
    for (int x = 0; x < w; x += 3)
        level.doors.emplace_back(CellCoord{x, 0}, static_cast<PuzzleColor>(x % 9));
    level.InitializeDefaultPowerUps();
    return level;
}

void BM_PlayFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    InputManager::Reset();
    PlayerDataHandler::ResetCaches();
    engine::World world;
    PlayerDataHandler::CreateFirstRunDataIfMissing();
    PlayerDataHandler::UpdateWatchedTutorial();
    IngameManager* play = PlayScene::build(world);
    play->testLevelData = PlayLevel(w, h);
    play->testLevelName = "Level_1";
    for (int i = 0; i < 12; ++i)
        world.step(1.0 / 60.0);
    std::vector<engine::Ref<engine::Object>> path;
    for (glm::vec3 p : {glm::vec3(0.0f, 0.5f, 1.0f), glm::vec3(0.0f, 0.5f, 1.0e6f)}) {
        engine::Object* o = world.createObject("Point");
        o->setPosition(p);
        path.emplace_back(o);
    }
    for (int i = 0; i < static_cast<int>(state.range(2)); ++i) {
        CupController* cup = CupController::BuildTemplate(world);
        cup->object().setPosition(
            {static_cast<float>(i % 40) * 0.1f, 0.25f, static_cast<float>(i / 40) * 0.1f});
        cup->OnInit(path, nullptr);
    }

    // Hold the first piece and sway the pointer over two cells, so every frame drags.
    auto& pointer = static_cast<engine::ScriptedPointer&>(world.services().get<engine::PointerDevice>());
    GridManager* grid = GridManager::Instance();
    engine::Camera* camera = engine::Camera::main(world);
    auto screen = [&](CellCoord c) {
        glm::vec3 p = grid->GridToWorldPosition(c);
        p.y = 1.0f;
        const glm::vec3 s = camera->worldToScreenPoint(p);
        return glm::vec2(s.x, s.y);
    };
    const glm::vec2 a = screen({1, 1}), b = screen({1, 2});
    pointer.press(a);
    world.step(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        pointer.moveTo((frame++ / 8) % 2 ? b : a);
        world.step(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(play->SelectedPiece());
    state.counters["pieces"] = static_cast<double>(grid->activePieces.size());
    state.counters["held"] = play->SelectedPiece() ? 1.0 : 0.0;
    InputManager::Reset();
}
BENCHMARK(BM_PlayFrame)
    ->Args({10, 12, 0})
    ->Args({50, 50, 0})
    ->Args({50, 50, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
