#pragma once
// The online view layer: online dialogs (sign-in, loading card, gift code) live on one persistent
// overlay canvas of their own, "OnlineUIRoot", apart from the game's views. Its sorting order only
// ever rises: it becomes the highest order any loaded view asked for.
#include <string_view>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace engine::ui {
class Canvas;
}

namespace online {

class ViewManager {
  public:
    static constexpr const char* CanvasName = "OnlineUIRoot";

    ViewManager() = delete;

    // The online canvas of the current world; absent until a view is loaded.
    static engine::ui::Canvas* onlineCanvas();

    // Loads the view asset at `resourcesPath` as the topmost view of the online canvas (made when
    // missing, raised to at least `sortingOrder`). A missing asset is logged; none is returned.
    static engine::Object* LoadViewObj(std::string_view resourcesPath, int sortingOrder);
    static void CloseView(engine::Object* view);
    // Destroys every view on the online canvas and keeps the canvas.
    static void ClearInfo();
    static engine::ui::Canvas& EnsureCanvas(int sortingOrder);
};

// Registers the online UI components for view assets ("TextSet", "UIBlock", "ScaleRate"); idempotent.
void RegisterOnlineUiComponents();

}  // namespace online
