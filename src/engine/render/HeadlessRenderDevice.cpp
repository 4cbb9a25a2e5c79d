/*
 * Runs the frame building without drawing and serves as the default device.
 */
#include "engine/render/HeadlessRenderDevice.h"

#include "engine/render/FrameBuilder.h"
#include "engine/render/Overlay.h"
#include "engine/render/Screen.h"

namespace engine {

void HeadlessRenderDevice::render(World& world) {
    const Screen& screen = world.services().get<Screen>();
    last_ = FrameBuilder::build(world, screen.width, screen.height);
    // Must follow the build, which reads the layers dropped here; otherwise the recorded frame
    // would have no overlay.
    if (OverlayQueue* overlay = world.services().find<OverlayQueue>())
        overlay->clear();
    ++framesRendered_;
}

std::unique_ptr<RenderDevice> RenderDevice::createDefault() {
    return std::make_unique<HeadlessRenderDevice>();
}

}  // namespace engine
