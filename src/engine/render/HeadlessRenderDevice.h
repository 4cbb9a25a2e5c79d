#pragma once
// Draws nothing: builds the frame a real backend would draw for the Screen service's size, keeps
// it as lastFrame() and clears the overlay queue, exactly as a real backend does.
#include "engine/render/RenderDevice.h"

namespace engine {

class HeadlessRenderDevice final : public RenderDevice {
  public:
    void render(World& world) override;
};

}  // namespace engine
