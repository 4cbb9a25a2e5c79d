// One frame of the world with many cups in flight, as when several pieces empty through their doors
// at once. The cups' paths are long enough that none lands while the frames are measured; the cost
// should grow linearly with the number of cups.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "game/board/CupController.h"

namespace {

using namespace Quillory;

void BM_FrameWithCupsInFlight(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::World world;
    std::vector<engine::Ref<engine::Object>> path;
    for (glm::vec3 p : {glm::vec3(0.0f, 0.5f, 1.0f), glm::vec3(0.0f, 0.5f, 1.0e6f)}) {
        engine::Object* o = world.createObject("Point");
        o->setPosition(p);
        path.emplace_back(o);
    }
    for (int i = 0; i < count; ++i) {
        CupController* cup = CupController::BuildTemplate(world);
        cup->object().setPosition(
            {static_cast<float>(i % 40) * 0.1f, 0.25f, static_cast<float>(i / 40) * 0.1f});
        cup->OnInit(path, nullptr);
    }
    // Half way through the hop: some frames measured below still hop, the rest fly the long leg.
    for (int f = 0; f < 10; ++f)
        world.step(1.0 / 60.0);
    for (auto _ : state)
        world.step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithCupsInFlight)->Arg(100)->Arg(1000);

}  // namespace
