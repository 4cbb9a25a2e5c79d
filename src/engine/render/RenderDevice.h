#pragma once
// The renderer service: draws the world once per frame from its main camera, then the overlay
// queue's layers, and clears the queue. Install it as a frame hook (World::addFrameHook) so that
// it runs in the frame's endFrame; render() can also be called directly.
//
// Backends: HeadlessRenderDevice (the default; keeps the last frame it would have drawn) and the
// GLES3 backend of the desktop build.
#include <memory>

#include "engine/core/World.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class RenderDevice : public World::FrameHook {
  public:
    RenderDevice() { order = 1000; }  // after the other end-of-frame hooks (input bookkeeping)
    ~RenderDevice() override = default;

    virtual void render(World& world) = 0;
    void endFrame(World& world) override { render(world); }

    // The frame most recently drawn (empty before the first).
    const RenderFrame& lastFrame() const { return last_; }
    int framesRendered() const { return framesRendered_; }

    static std::unique_ptr<RenderDevice> createDefault();

  protected:
    RenderFrame last_;
    int framesRendered_ = 0;
};

}  // namespace engine
