#pragma once
// A screen-overlay canvas: the root of a UI tree, drawn above the 3D scene as one overlay layer.
// Canvases with a higher sortingOrder draw above (and catch presses before) lower ones.
//
// Scaling: with ConstantPixelSize one canvas unit is `scaleFactor` pixels. With ScaleWithScreenSize
// the factor follows the screen against referenceResolution, weighing the width (match 0) or the
// height (match 1) on a logarithmic scale: factor = 2^lerp(log2(w / refW), log2(h / refH), match).
// The canvas rectangle is the whole screen in canvas units, centred on the screen's centre.
//
// A persistent canvas is simply one on a persistent root object (Object::setPersistent).
// A canvas below another canvas is simply part of the outer one (its own order and scaling unused).
#include <glm/vec2.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/ui/RectFrame.h"

namespace engine {
class World;
}

namespace engine::ui {

// ScaleWithScreenSize blends the width's and the height's ratio to the reference resolution by
// matchWidthOrHeight; Expand takes the smaller ratio, so the whole reference rectangle always fits
// the screen and the longer side gains room.
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, Expand };

class Canvas : public Component {
  public:
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float constantScaleFactor = 1.0f;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.5f;
    bool receivesTouches = true;

    float scaleFactor() const;
    glm::vec2 screenSize() const;                                    // pixels
    glm::vec2 size() const { return screenSize() / scaleFactor(); }  // canvas units
    RectFrame rootFrame() const;

    // A root object with an overlay canvas that scales with the screen.
    static Canvas* createOverlay(World& world, std::string name, int sortingOrder,
                                 glm::vec2 referenceResolution = {1080.0f, 1920.0f}, float match = 0.5f,
                                 bool persistent = false);

    bool loadProperties(const Json& props, std::string& error) override;

  protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine::ui
