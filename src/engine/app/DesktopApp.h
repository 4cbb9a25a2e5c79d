#pragma once
// The desktop platform of one world: an SDL window with an OpenGL ES 3 context, the GLES renderer,
// SDL pointer input, text entry (the world's TextInput), the mouse wheel for the UI and link opening
// installed as the world's services, and the main loop.
//
// Frame: the app's frame hook pumps SDL events at the start of the world's frame (each first to the
// event handlers: typed text and editing keys to the text entry, wheel steps to the UI's scroll
// views; then window size into the Screen service, pointer and touch events into SdlPointer, focus
// changes as applicationPause, a quit request as applicationQuit); the renderer draws in the frame's
// end; then the app writes a requested screenshot from the back buffer and presents the frame.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/FrameTimes.h"
#include "engine/render/Overlay.h"

namespace engine {

class GlesRenderDevice;
class SdlPointer;

struct DesktopOptions {
    std::string title = "Quillory";
    int width = 540;  // window units; portrait by default
    int height = 960;
    // Shrinks the window (keeping its shape) when the display's usable area is smaller (the game
    // does unless the player asked for a size); off, the window opens at exactly the size asked.
    bool fitDisplay = false;
    bool vsync = true;
    // 4x where the GPU affords it: not on a renderer that runs on the CPU, where it would cost
    // most of the frame (QUILLORY_MSAA=<samples> chooses for either).
    bool multisample = true;
};

class DesktopApp final : public World::FrameHook {
  public:
    explicit DesktopApp(World& world);
    ~DesktopApp() override;
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Opens the window and installs the desktop services; false with the reason in `error`.
    bool open(const DesktopOptions& options, std::string& error);
    bool isOpen() const { return window_ != nullptr; }

    // One frame advancing the world by dt seconds, then the screenshot (when asked) and present.
    void frame(double dt);
    // Frames until the world asks to quit, or `maxFrames` frames when it is not negative. Paced at
    // the world's target frame rate; with fixedStep every frame advances the world by exactly one
    // target frame time and nothing waits (screenshots and tests).
    // Paced, a frame that would draw the picture already on screen is neither drawn nor presented,
    // and after kStillFramesBeforeIdle such frames in a row without an event the world is stepped
    // kIdleFrameTime apart instead of at the target rate, the wait ending at the first event; a
    // frame that draws something new brings the full rate back.
    int run(int maxFrames = -1, bool fixedStep = false);
    // Paced frames for `seconds` of wall time (or until the world asks to quit).
    int runFor(double seconds);
    static constexpr int kStillFramesBeforeIdle = 6;
    static constexpr double kIdleFrameTime = 1.0 / 15.0;
    // Seconds from one paced frame's start to the next's.
    static double nextWait(double target, int stillFrames);

    // The next drawn frame goes to this PNG file (F12 asks for one too, into the user data folder's
    // "screenshots", as the next quillory-N.png that is not there yet).
    void requestScreenshot(std::filesystem::path file);
    // The last screenshot written, or empty.
    const std::filesystem::path& lastScreenshot() const { return lastScreenshot_; }
    // The pixels of the frame just drawn (valid after frame(); rows from the top).
    Image capture() const;

    SDL_Window* window() const { return window_; }
    GlesRenderDevice& renderer() const { return *renderer_; }
    SdlPointer& pointer() const { return *pointer_; }
    bool paused() const { return paused_; }

    // The time of every frame (the world's step and presenting it, not the wait for the next);
    // F3 shows the latest as a graph over the game.
    const FrameTimes& frameTimes() const { return frameTimes_; }
    bool frameGraphShown() const { return frameGraph_; }
    void showFrameGraph(bool shown) { frameGraph_ = shown; }
    // Milliseconds from the process's start to its first presented frame (negative before it).
    double firstFrameMs() const { return firstFrameMs_; }

    // Other SDL backends (text entry, ...) see every event first; a handler that returns true
    // takes the event.
    using EventHandler = std::function<bool(const SDL_Event&)>;
    void addEventHandler(EventHandler handler) { handlers_.push_back(std::move(handler)); }

    void beginFrame(World& world) override;

  private:
    void handleEvent(const SDL_Event& e);
    void installUiInput();
    void updateMetrics();
    void setPaused(bool paused);
    int loop(int maxFrames, bool fixedStep, double maxSeconds);

    World& world_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GlesRenderDevice* renderer_ = nullptr;  // owned by the world's services
    SdlPointer* pointer_ = nullptr;         // likewise
    bool paused_ = false;
    std::filesystem::path screenshotRequest_;
    std::filesystem::path lastScreenshot_;
    int keyScreenshots_ = 0;
    FrameTimes frameTimes_;
    bool frameGraph_ = false;
    double firstFrameMs_ = -1.0;
    std::future<void> fontBake_;  // the built-in font, baked while the window opens
    std::vector<EventHandler> handlers_;
    bool eventsThisFrame_ = false;
};

}  // namespace engine
