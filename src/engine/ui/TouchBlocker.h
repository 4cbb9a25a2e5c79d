#pragma once
// An invisible graphic: draws nothing and catches every press inside its rectangle, so that nothing
// behind it receives them (a modal backdrop, a busy overlay).
#include "engine/ui/Graphic.h"

namespace engine::ui {

class TouchBlocker : public Graphic {
  public:
    void emit(const DrawContext&) override {}
    bool loadProperties(const Json& props, std::string& error) override {
        return loadGraphicProperties(props, error);
    }
};

}  // namespace engine::ui
