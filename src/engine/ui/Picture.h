#pragma once
// A UI image: a plain colour or a sprite tinted by the colour, drawn over the element's rectangle,
// optionally filled only in part (fillAmount 0..1 from the fill origin, horizontally or vertically).
#include <memory>
#include <string>

#include "engine/render/Overlay.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical };
enum class FillOrigin { Start, End };  // left/bottom or right/top

class Picture : public Graphic {
  public:
    std::shared_ptr<const Image> sprite;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Start;
    float fillAmount = 1.0f;

    // Loads the sprite from the world's resources (see SpriteLoader); false when it is missing.
    bool setSprite(std::string_view resourcePath);

    void emit(const DrawContext& context) override;
    bool loadProperties(const Json& props, std::string& error) override;
};

}  // namespace engine::ui
