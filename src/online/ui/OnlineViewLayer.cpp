/*
 * Keeps the online dialogs on a canvas shared by all of them and loads, stacks and removes them
 * there. Loading reads the asset, registers the component types, finds or makes the canvas, then
 * builds the view beneath it as its last child. The canvas is remembered in a single slot for the
 * whole program, and each use checks it against the current world, so a change of world leads to a
 * new canvas on the next load.
 */
#include "online/ui/OnlineViewLayer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "online/ui/ScaleRate.h"
#include "online/ui/TextSet.h"
#include "online/ui/UIBlock.h"

namespace online {
namespace {

// Holds one canvas, not one per world: when EnsureCanvas makes a canvas for a new world, it
// overwrites the previous reference.
engine::Ref<engine::ui::Canvas>& CanvasRef() {
    static engine::Ref<engine::ui::Canvas> canvas;
    return canvas;
}

}  // namespace

void RegisterOnlineUiComponents() {
    engine::ui::registerUiComponents();
    // Each name is tested by itself, so one that is already registered keeps its entry while the
    // others are still added.
    if (!engine::ComponentRegistry::has("TextSet"))
        engine::ComponentRegistry::add<TextSet>("TextSet");
    if (!engine::ComponentRegistry::has("UIBlock"))
        engine::ComponentRegistry::add<UIBlock>("UIBlock");
    if (!engine::ComponentRegistry::has("ScaleRate"))
        engine::ComponentRegistry::add<ScaleRate>("ScaleRate");
}

engine::ui::Canvas* OnlineViewLayer::onlineCanvas() {
    engine::ui::Canvas* canvas = CanvasRef().get();
    // A canvas of a world that is no longer the current one is not ours to hand out.
    if (canvas && &canvas->world() != engine::World::current())
        return nullptr;
    return canvas;
}

// Needs a current world, which is dereferenced when a canvas has to be made; LoadViewObj makes
// sure of it before calling.
engine::ui::Canvas& OnlineViewLayer::EnsureCanvas(int sortingOrder) {
    if (engine::ui::Canvas* canvas = onlineCanvas()) {
        // With the canvas at 100, a view asking for 50 leaves it at 100, and one asking for 200
        // lifts the views already open along with it.
        canvas->sortingOrder = std::max(canvas->sortingOrder, sortingOrder);
        return *canvas;
    }
    engine::ui::Canvas* canvas = engine::ui::Canvas::createOverlay(
        *engine::World::current(), CanvasName, sortingOrder, {1080.0f, 1920.0f}, 0.5f, true);
    canvas->receivesTouches = true;
    CanvasRef() = canvas;
    return *canvas;
}

engine::Object* OnlineViewLayer::LoadViewObj(std::string_view resourcesPath, int sortingOrder) {
    engine::World* world = engine::World::current();
    std::string error;
    // Without a world the asset counts as absent too, so both cases end in the same log line and a
    // null result.
    auto asset = world ? world->resources().json(resourcesPath, error) : std::nullopt;
    if (!asset) {
        engine::log::error("Online ViewManager: missing Resources/{}", resourcesPath);
        return nullptr;
    }
    // Must come before instantiate, so that assets naming these components can have them created.
    RegisterOnlineUiComponents();
    engine::ui::Canvas& canvas = EnsureCanvas(sortingOrder);
    engine::Object* view =
        engine::prefab::instantiate(*world, *asset, &canvas.object(), resourcesPath, error);
    // The canvas stays, with any raised order, even when the view could not be built.
    if (!view) {
        engine::log::error("Online ViewManager: view not created. path={} error={}", resourcesPath, error);
        return nullptr;
    }
    view->setAsLastSibling();
    return view;
}

void OnlineViewLayer::CloseView(engine::Object* view) {
    if (view)
        view->destroy();
}

void OnlineViewLayer::ClearInfo() {
    engine::ui::Canvas* canvas = onlineCanvas();
    if (!canvas)
        return;
    // A copy of the child list, so the loop doesn't depend on the canvas's own list while its
    // children are being destroyed.
    const std::vector<engine::Object*> views = canvas->object().children();
    for (engine::Object* view : views)
        view->destroy();
}

}  // namespace online
