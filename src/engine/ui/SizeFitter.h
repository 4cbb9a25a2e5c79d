#pragma once
// Sizes its element to its content's preferred width and/or height (a label that grows with its
// text), keeping the anchors. Arranged at the end of every frame before the element's children.
#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace engine::ui {

class SizeFitter : public Component {
  public:
    bool fitWidth = false;
    bool fitHeight = true;

    void arrange();
    bool loadProperties(const Json& props, std::string& error) override;
};

}  // namespace engine::ui
