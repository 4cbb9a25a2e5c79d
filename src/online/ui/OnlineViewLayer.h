#pragma once
// The online view layer: online dialogs (sign-in, loading card, gift code) live on one persistent
// overlay canvas of their own, "OnlineUIRoot", apart from the game's views. Its sorting order only
// ever rises: it becomes the highest order any loaded view asked for. (The game's screens have a
// manager of their own, Quillory::ViewManager; the two share nothing. This layer's log lines begin
// "Online ViewManager:", as operators' searches know them.)
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {
class World;
}  // namespace engine

namespace engine::ui {
class Canvas;
}

namespace online {

class OnlineViewLayer {
  public:
    static constexpr const char* CanvasName = "OnlineUIRoot";

    OnlineViewLayer() = delete;

    // The online canvas of the current world; absent until a view is loaded.
    static engine::ui::Canvas* onlineCanvas();

    // Loads the view asset at `resourcesPath` as the topmost view of the online canvas (made when
    // missing, raised to at least `sortingOrder`). A missing asset is logged; none is returned.
    static engine::Object* LoadViewObj(std::string_view resourcesPath, int sortingOrder);
    // LoadViewObj, then the view's controller of type T; an asset without one is logged as
    // "<what> view asset <path> has no <controller>", closed again, and none is returned.
    template <class T>
    static T* LoadViewController(std::string_view resourcesPath, int sortingOrder, std::string_view what,
                                 std::string_view controller);
    static void CloseView(engine::Object* view);
    // Destroys every view on the online canvas and keeps the canvas.
    static void ClearInfo();
    static engine::ui::Canvas& EnsureCanvas(int sortingOrder);
};

template <class T>
T* OnlineViewLayer::LoadViewController(std::string_view resourcesPath, int sortingOrder,
                                       std::string_view what, std::string_view controller) {
    engine::Object* view = LoadViewObj(resourcesPath, sortingOrder);
    if (!view)
        return nullptr;
    if (auto* found = view->getComponent<T>())
        return found;
    engine::log::warning("{} view asset {} has no {}", what, resourcesPath, controller);
    CloseView(view);
    return nullptr;
}

// Registers the online UI components for view assets ("TextSet", "UIBlock", "ScaleRate"); idempotent.
void RegisterOnlineUiComponents();

}  // namespace online
