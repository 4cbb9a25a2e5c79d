#pragma once
// The browser platform of one world: a WebGL 2 context on the page's canvas with the GLES
// renderer, touch and mouse input, link opening and the page's life (visibility, closing) as the
// world's services and events, and the browser's frame loop.
//
// Size: the canvas's CSS box (the page keeps it inside the browser's safe areas, in portrait) times
// the device pixel ratio is the drawing buffer, and that is the Screen. A resize or rotation
// re-reads it before the next frame.
//
// Frame: the browser calls once per display refresh; the app advances the world by the time since
// the last frame (at most 0.1 s) and the browser presents what the renderer drew. A hidden page
// pauses the world (applicationPause(true), where the preferences are flushed) and gets no frames;
// a closing page quits it (applicationQuit).
#include <string>

#include "engine/core/World.h"
#include "engine/render/FrameTimes.h"

namespace engine {

class GlesRenderDevice;
class WebPointer;

struct WebOptions {
    std::string canvas = "#canvas";  // the CSS selector of the page's canvas
    bool multisample = true;         // 4x where the GPU affords it (not where the CPU rasterises)
};

class WebApp final : public World::FrameHook {
  public:
    explicit WebApp(World& world);
    ~WebApp() override;
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // Makes the context and installs the web services; false with the reason in `error`.
    bool open(const WebOptions& options, std::string& error);

    // One frame advancing the world by dt seconds.
    void frame(double dt);
    // Hands the loop to the browser; never returns (the page lives on in its callbacks).
    [[noreturn]] void run();

    const FrameTimes& frameTimes() const { return frameTimes_; }
    // Milliseconds from the page's start (navigation) to the first drawn frame; negative before it.
    double firstFrameMs() const { return firstFrameMs_; }
    int framesDrawn() const { return frames_; }
    WebPointer& pointer() const { return *pointer_; }
    bool paused() const { return paused_; }

    void beginFrame(World& world) override;

    // Page events (the html5 callbacks call these).
    void setPaused(bool paused);
    void quit();
    void markResized() { resized_ = true; }
    void toggleFrameGraph() { frameGraph_ = !frameGraph_; }

  private:
    void updateMetrics();
    static void loopCallback(void* self);

    World& world_;
    WebOptions options_;
    int context_ = 0;
    GlesRenderDevice* renderer_ = nullptr;  // owned by the world's services
    WebPointer* pointer_ = nullptr;         // likewise
    bool paused_ = false;
    bool resized_ = true;
    bool frameGraph_ = false;
    double lastFrame_ = -1.0;
    double firstFrameMs_ = -1.0;
    int frames_ = 0;
    FrameTimes frameTimes_;
};

}  // namespace engine
