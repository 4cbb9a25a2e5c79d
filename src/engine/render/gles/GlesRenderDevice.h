#pragma once
// The OpenGL ES 3 renderer. Needs a current GL context (the desktop app makes one) for its whole
// life, and is destroyed before that context. Each render() draws the frame FrameBuilder gathers
// for the Screen service's size into the default framebuffer and clears the overlay queue; the
// caller presents it (swaps buffers). Meshes and images are uploaded on first use and again when
// their version changes; uploads of objects that no longer exist are released.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/Overlay.h"
#include "engine/render/RenderDevice.h"

namespace engine {

class GlesRenderDevice final : public RenderDevice {
  public:
    // Compiles the shaders; absent (with the reason in `error`) when the context cannot run them.
    static std::unique_ptr<GlesRenderDevice> create(std::string& error);
    ~GlesRenderDevice() override;

    void render(World& world) override;

    // The pixels of the frame just drawn (the back buffer before it is presented), rows from the
    // top, RGBA8. Empty when nothing was drawn yet.
    Image readPixels() const;

    // Anti-aliasing: frames are drawn with this many samples per pixel (into an offscreen target
    // resolved into the window), or straight into the window for 0 or 1. Clamped to what the
    // context offers.
    void setSamples(int samples);
    int samples() const;
    // How the overlay is drawn. Atlas (the default): its images are packed into a few shared pages,
    // so that a run of quads is broken only where the page or the clip rectangle changes; PerImage:
    // every image from a texture of its own, a run broken at every change of image; Off: not at
    // all, for measuring what the overlay costs. Atlas and PerImage draw the same pixels.
    enum class OverlayDrawing { Atlas, PerImage, Off };
    void setOverlayDrawing(OverlayDrawing drawing) { overlayDrawing_ = drawing; }
    OverlayDrawing overlayDrawing() const { return overlayDrawing_; }
    // Whether a GL_RENDERER string names a renderer that runs on the CPU.
    static bool isSoftwareRenderer(std::string_view renderer);

    struct Stats {
        int drawCalls = 0;
        int meshUploads = 0;
        int textureUploads = 0;
        std::int64_t triangles = 0;  // of the last frame
        int overlayDrawCalls = 0;    // of the last frame, the overlay's share
        std::int64_t overlayQuads = 0;
        int atlasPages = 0;  // overlay atlas pages held
    };
    const Stats& stats() const { return stats_; }

  private:
    GlesRenderDevice() = default;
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    Stats stats_;
    OverlayDrawing overlayDrawing_ = OverlayDrawing::Atlas;
};

}  // namespace engine
