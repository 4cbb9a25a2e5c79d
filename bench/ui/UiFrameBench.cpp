// One UI frame (pointer dispatch, layout, drawing into the overlay queue) over 500 elements, half of
// them labels, stacked in a vertical layout inside a clipped scroll view.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalLayout.h"

namespace {

using namespace engine;
using namespace engine::ui;

// Builds the element tree that both benchmarks measure: a clipped scroll view holding a content
// object whose layout stacks the rows. Each row is two objects, a clickable picture and its label
// child, so 500 elements give 250 rows. Both benchmarks build and step the world once outside the
// timed loop; one then times further steps, the other raycasts alone.
Object* build(World& world, int elements) {
    Canvas* canvas = Canvas::createOverlay(world, "Canvas", 0);
    EventDispatcher::ensure(world, false);
    Object* view = world.createObject("ScrollView", &canvas->object());
    rectOf(*view).stretchToParent();
    auto* scroll = view->addComponent<ScrollView>();
    view->addComponent<ClipRect>();
    Object* content = world.createObject("Content", view);
    UiRect& c = rectOf(*content);
    // The anchors differ only in x, so the width follows the view while the height starts at 0 and
    // is left to fitContent.
    c.anchorMin = {0, 1};
    c.anchorMax = {1, 1};
    c.pivot = {0.5f, 1};
    c.sizeDelta = {0, 0};
    auto* layout = content->addComponent<VerticalLayout>();
    layout->spacing = 4;
    layout->fitContent = true;
    scroll->setContent(&c);
    // Integer division: an odd count loses one element, as 7 gives 3 rows and 6 objects.
    for (int i = 0; i < elements / 2; ++i) {
        Object* row = world.createObject("Row" + std::to_string(i), content);
        rectOf(*row);
        row->addComponent<Picture>()->color = {0.9f, 0.9f, 0.95f, 1};
        row->addComponent<Button>();
        Object* text = world.createObject("Text", row);
        rectOf(*text).stretchToParent();
        auto* label = text->addComponent<Label>();
        label->text = "Row <b>" + std::to_string(i) + "</b>: a line of text that wraps in a narrow column";
        label->fontSize = 28;
        label->raycastTarget = false;
    }
    return content;
}

void UiFrame500Elements(benchmark::State& state) {
    World world;
    build(world, 500);
    world.step(1.0 / 60.0);
    for (auto _ : state) {
        world.step(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(UiFrame500Elements)->Unit(benchmark::kMillisecond);

void UiRaycast500Elements(benchmark::State& state) {
    World world;
    build(world, 500);
    // Lays the rows out first: the loop never steps the world, so every raycast meets this same
    // layout.
    world.step(1.0 / 60.0);
    UiSystem& ui = UiSystem::ensure(world);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui.raycastAll({270, 480}));
}
BENCHMARK(UiRaycast500Elements)->Unit(benchmark::kMicrosecond);

}  // namespace
