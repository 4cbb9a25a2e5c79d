#pragma once
// A UI panel with rounded corners: a plain colour drawn as nine quads around a shared anti-aliased
// disc picture, so the corners keep their shape at any size (the toolkit's pictures stretch). With
// `bottomColor` set (alpha >= 0) the panel shades from `color` at the top to it at the bottom.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {
struct Image;
}

namespace engine::ui {

class RoundedPicture : public Graphic {
  public:
    float radius = 24.0f;  // canvas units; at most half the shorter side
    glm::vec4 bottomColor{-1.0f};

    void emit(const DrawContext& context) override;
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

    // The disc picture (white, alpha-edged), made once.
    static std::shared_ptr<const Image> Disc();
};

}  // namespace engine::ui
