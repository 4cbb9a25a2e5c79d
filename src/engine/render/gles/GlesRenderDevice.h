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
#include <vector>

#include "engine/render/Overlay.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderFrame.h"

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
    // Sparing unchanged pixels: while on, frames are drawn into an offscreen target that keeps
    // them, and each frame draws only where it differs from the one drawn before
    // (damageBetween), into the kept picture, which then goes to the window whole; a frame that
    // differs nowhere is not drawn at all, and drewLastFrame() says so, for the caller to leave the
    // presented frame up. The pixels are those a whole frame would have. redraw() has the next
    // frame drawn whole whatever it holds (a window shown again, a screenshot).
    void setSkipUnchanged(bool skip) { skipUnchanged_ = skip; }
    bool skipUnchanged() const { return skipUnchanged_; }
    void redraw() { redraw_ = true; }
    bool drewLastFrame() const { return drewLast_; }
    // Keeping the still scene: while on (the default), the opaque meshes and the background are
    // drawn into a layer of their own once they hold still, and each frame copies that layer and
    // draws on it only the meshes that move and what is not opaque (sprites, see-through meshes,
    // the overlay). The pixels are those of the whole frame drawn at once. Only without
    // multisampling; off, every frame draws the whole scene (for measuring what that costs).
    void setKeptScene(bool keep) { keptScene_ = keep; }
    bool keptScene() const { return keptScene_; }
    // Whether the caller can present parts of the window (copy areas of its back buffer to the
    // screen). Then a frame drawn only where it changed puts only those areas into the window's back
    // buffer, and presentAreas() names them (bottom-left origin: x0, y0, x1, y1); empty when the
    // whole window is to be presented.
    void setPartialPresent(bool available) { partialPresent_ = available; }
    const std::vector<glm::ivec4>& presentAreas() const { return presentAreas_; }
    // Whether a GL_RENDERER string names a renderer that runs on the CPU.
    static bool isSoftwareRenderer(std::string_view renderer);

    struct Stats {
        int drawCalls = 0;
        int meshUploads = 0;
        int textureUploads = 0;
        std::int64_t triangles = 0;  // of the last frame
        int overlayDrawCalls = 0;    // of the last frame, the overlay's share
        std::int64_t overlayQuads = 0;
        int atlasPages = 0;            // overlay atlas pages held
        int framesDrawn = 0;           // render() calls that drew
        int framesSkipped = 0;         // and those that found the frame unchanged
        std::int64_t pixelsDrawn = 0;  // of the last frame drawn: its damaged area
        int layerDraws = 0;            // frames that drew the kept scene layer anew
        int layerCopies = 0;           // and those drawn over a copy of it (those included)
    };
    const Stats& stats() const { return stats_; }

  private:
    GlesRenderDevice() = default;
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    Stats stats_;
    OverlayDrawing overlayDrawing_ = OverlayDrawing::Atlas;
    bool skipUnchanged_ = false;
    bool keptScene_ = true;
    bool redraw_ = true;
    bool drewLast_ = false;
    RenderFrame drawn_;  // what the kept target holds, while sparing
    bool partialPresent_ = false;
    std::vector<glm::ivec4> presentAreas_;
};

}  // namespace engine
