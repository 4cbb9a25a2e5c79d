#pragma once
// What a UI element draws into and under: its frame, the opacity it inherits from opacity groups and
// the clipping rectangle of the viewports above it. Filled by the canvas walk of UiSystem.
#include <glm/vec4.hpp>

#include <memory>
#include <vector>

#include "engine/render/Overlay.h"
#include "engine/ui/RectFrame.h"

namespace engine::ui {

struct DrawContext {
    RectFrame frame;
    float alpha = 1.0f;
    bool clipped = false;
    glm::vec4 clip{0.0f};  // x0, y0, x1, y1 in pixels
    std::vector<OverlayQuad>* out = nullptr;

    // A quad over the local rectangle [min, max]; uv in image space (v = 0 at the top row).
    // Fully transparent quads and quads wholly outside the clip are left out.
    void quad(glm::vec2 min, glm::vec2 max, glm::vec4 color, std::shared_ptr<const Image> texture = nullptr,
              glm::vec2 uvMin = {0.0f, 0.0f}, glm::vec2 uvMax = {1.0f, 1.0f}) const;
    // A quad over [min, max] whose colour runs from `bottom` along its lower edge to `top` along
    // its upper one; left out when both are fully transparent.
    void shadedQuad(glm::vec2 min, glm::vec2 max, glm::vec4 bottom, glm::vec4 top,
                    std::shared_ptr<const Image> texture = nullptr, glm::vec2 uvMin = {0.0f, 0.0f},
                    glm::vec2 uvMax = {1.0f, 1.0f}) const;
    // A quad from four local corners (bottom-left, bottom-right, top-right, top-left).
    void quad(const glm::vec2 (&corners)[4], glm::vec4 color, std::shared_ptr<const Image> texture,
              glm::vec2 uvMin, glm::vec2 uvMax) const;

  private:
    void push(const glm::vec2 (&corners)[4], glm::vec4 bottom, const glm::vec4* top,
              std::shared_ptr<const Image> texture, glm::vec2 uvMin, glm::vec2 uvMax) const;
};

// Something that adds quads while its canvas is drawn, in hierarchy order (graphics, input carets).
class Emitter {
  public:
    virtual ~Emitter() = default;
    virtual void emit(const DrawContext& context) = 0;
};

}  // namespace engine::ui
