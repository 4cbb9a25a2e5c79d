// One frame of the runtime with many active objects and running routines.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {

// Measures World::step at a fixed 1/60 s over components that turn their objects, while routines
// started on those same components rescale them.
struct Spinner : engine::Component {
    float angle = 0.0f;
    void update(float dt) override {
        angle += 90.0f * dt;
        object().setLocalEulerAngles({0.0f, angle, 0.0f});
    }
};

engine::Routine pulse(engine::Object* o) {
    // The loop has no exit, so the number of live routines stays constant while frames are timed;
    // the co_await gives control back until the next frame.
    for (int i = 0;; ++i) {
        o->setLocalScale(glm::vec3(1.0f + 0.01f * static_cast<float>(i % 10)));
        co_await engine::NextFrame{};
    }
}

void BM_Frame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    engine::World world;
    std::vector<Spinner*> spinners;
    for (int i = 0; i < objects; ++i) {
        engine::Object* o = world.createObject("o");
        spinners.push_back(o->addComponent<Spinner>());
    }
    // Routines are dealt round by i % objects: 1000 routines over 10000 objects reach only the
    // first 1000. The count of objects must not be zero.
    for (int i = 0; i < routines; ++i)
        spinners[static_cast<std::size_t>(i % objects)]->startRoutine(
            pulse(&spinners[static_cast<std::size_t>(i % objects)]->object()));
    for (auto _ : state)
        world.step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * objects);
}

}  // namespace

BENCHMARK(BM_Frame)->Args({10000, 1000})->Args({1000, 100})->Unit(benchmark::kMicrosecond);
