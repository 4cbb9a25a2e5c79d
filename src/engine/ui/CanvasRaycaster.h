#pragma once
// The UI raycast input uses: every element under a screen point over all canvases, topmost first.
// Present only while the world has a UI event dispatcher.
#include "engine/input/UiRaycaster.h"

namespace engine {
class World;
}

namespace engine::ui {

class CanvasRaycaster final : public UiRaycaster {
  public:
    explicit CanvasRaycaster(World& world) : world_(world) {}
    bool present() const override;
    std::vector<Object*> raycastAll(glm::vec2 screenPoint) override;

  private:
    World& world_;
};

}  // namespace engine::ui
