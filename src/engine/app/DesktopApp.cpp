#include "engine/app/DesktopApp.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/app/PartialPresent.h"
#include "engine/core/Log.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/input/sdl/SdlPointer.h"
#include "engine/render/ImageFile.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Screen.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "engine/storage/Paths.h"
#include "engine/system/LinkOpener.h"
#include "engine/system/sdl/SdlLinkOpener.h"
#include "engine/ui/Font.h"
#include "engine/ui/sdl/SdlScrollWheel.h"
#include "engine/ui/sdl/SdlTextInput.h"

namespace engine {

namespace {
// Set while the program loads, before main: the reference of the cold start figure.
const auto processStart = std::chrono::steady_clock::now();

// Samples per pixel for this renderer: 4 on a GPU, none where the CPU rasterises (each sample is
// shaded work there), or what QUILLORY_MSAA asks.
int chooseSamples(bool wanted, std::string_view renderer) {
    // The variable overrides both the option and the CPU check: 8 gives 8 samples even on a
    // software renderer, while -2 or text that is not a number gives 0.
    if (const char* forced = std::getenv("QUILLORY_MSAA"))
        return std::max(0, std::atoi(forced));
    if (!wanted || GlesRenderDevice::isSoftwareRenderer(renderer))
        return 0;
    return 4;
}
}  // namespace

// Only the reference is kept, so the world must outlive the app: the destructor still calls into
// it.
DesktopApp::DesktopApp(World& world) : world_(world) {
    order = -100;
}

// Does nothing unless open() succeeded, because each failing path there leaves window_ null. The
// hooks come off first, since replacing the services below destroys the objects they point to.
DesktopApp::~DesktopApp() {
    if (!window_)
        return;
    world_.removeFrameHook(this);
    if (renderer_)
        world_.removeFrameHook(renderer_);
    if (pointer_)
        world_.removeFrameHook(pointer_);
    // The renderer's GL objects die with the context, so it goes first (back to the headless one).
    world_.services().set<RenderDevice>(RenderDevice::createDefault());
    world_.services().set<PointerDevice>(PointerDevice::createDefault());
    renderer_ = nullptr;
    pointer_ = nullptr;
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {
// The size to open at: as asked, or shrunk, keeping its shape, to the display's usable area
// (title bar and panels left out) when asked to fit.
glm::ivec2 windowSize(const DesktopOptions& options) {
    const glm::ivec2 asked{options.width, options.height};
    SDL_Rect usable{};
    if (!options.fitDisplay || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 ||
        usable.h <= 0 || (asked.x <= usable.w && asked.y <= usable.h))
        return asked;
    const double scale =
        std::min(static_cast<double>(usable.w) / asked.x, static_cast<double>(usable.h) / asked.y);
    return {std::max(1, static_cast<int>(asked.x * scale)), std::max(1, static_cast<int>(asked.y * scale))};
}
}  // namespace

bool DesktopApp::open(const DesktopOptions& options, std::string& error) {
    if (window_)
        return true;
    // The first frame needs the font; it bakes on other cores while the window and context open.
    if (!fontBake_.valid())
        fontBake_ = std::async(std::launch::async, [] { (void)ui::Font::builtin(); });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // The window itself is never multisampled: anti-aliasing, when the GPU affords it, is drawn
    // offscreen by the renderer, so it can be chosen once the renderer is known.
    auto attributes = [] {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    };
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    attributes();
    const glm::ivec2 size = windowSize(options);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                               size.y, flags);
    if (window_)
        context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = SDL_GetError();
        if (window_)
            SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) {
        error = "no OpenGL ES 3 context: " + error;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    std::string glError;
    auto renderer = GlesRenderDevice::create(glError);
    if (!renderer) {
        error = "renderer: " + glError;
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer->setPartialPresent(canPresentParts());
    renderer->setSamples(chooseSamples(options.multisample, rendererName ? rendererName : ""));
    renderer_ = renderer.get();
    world_.services().set<RenderDevice>(std::move(renderer));
    auto pointer = std::make_unique<SdlPointer>();
    pointer_ = pointer.get();
    world_.services().set<PointerDevice>(std::move(pointer));
    world_.services().set<LinkOpener>(std::make_unique<SdlLinkOpener>());
    installUiInput();
    world_.addFrameHook(this);
    world_.addFrameHook(pointer_);
    world_.addFrameHook(renderer_);
    updateMetrics();
    log::info("DesktopApp: window open. renderer={} version={} drawable={}x{} samples={}",
              rendererName ? rendererName : "?", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              world_.services().get<Screen>().width, world_.services().get<Screen>().height,
              renderer_->samples());
    return true;
}

void DesktopApp::installUiInput() {
    // Each handler serves the instance it installed, and only while that one is still the world's
    // (a test may put another text entry in its place).
    auto text = std::make_unique<ui::SdlTextInput>();
    ui::SdlTextInput* textInput = text.get();
    world_.services().set<ui::TextInput>(std::move(text));
    addEventHandler([this, textInput](const SDL_Event& e) {
        return world_.services().find<ui::TextInput>() == textInput && textInput->handleEvent(e);
    });
    ui::SdlScrollWheel* wheel =
        &world_.services().set<ui::SdlScrollWheel>(std::make_unique<ui::SdlScrollWheel>(world_));
    addEventHandler([this, wheel](const SDL_Event& e) {
        return world_.services().find<ui::SdlScrollWheel>() == wheel && wheel->handleEvent(e);
    });
}

// Screen is in drawable pixels, SDL's window size in window units. A 540x960 window with a
// 1080x1920 drawable gives a ratio of 2. The floor of 1 and the check on w keep a zero-sized
// window from yielding empty dimensions or a division by zero.
void DesktopApp::updateMetrics() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    Screen& screen = world_.services().get<Screen>();
    screen.width = std::max(pw, 1);
    screen.height = std::max(ph, 1);
    screen.pixelRatio = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    pointer_->setWindowMetrics(w, h, screen.pixelRatio);
}

// Losing focus and entering the background can both arrive for one switch; the listeners hear only
// the change of state.
void DesktopApp::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    world_.applicationPause(paused);
}

void DesktopApp::handleEvent(const SDL_Event& e) {
    for (const EventHandler& handler : handlers_)
        if (handler(e))
            return;
    if (pointer_->handleEvent(e))
        return;
    switch (e.type) {
        case SDL_QUIT:
            if (!world_.quitRequested()) {
                world_.applicationQuit();
                world_.requestQuit();
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    updateMetrics();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setPaused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setPaused(false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            setPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            setPaused(false);
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) {
                // Numbered on from the screenshots an earlier session left, never over one.
                const std::filesystem::path folder = userDataDir() / "screenshots";
                std::filesystem::path file;
                std::error_code ec;
                do
                    file = folder / ("quillory-" + std::to_string(++keyScreenshots_) + ".png");
                while (std::filesystem::exists(file, ec));
                requestScreenshot(file);
            }
            if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat)
                frameGraph_ = !frameGraph_;
            break;
        default:
            break;
    }
}

void DesktopApp::beginFrame(World&) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        eventsThisFrame_ = true;
        // Shown, exposed or resized: what the window holds may be gone, so the frame is drawn anew.
        if (e.type == SDL_WINDOWEVENT)
            renderer_->redraw();
        handleEvent(e);
    }
    if (frameGraph_)
        frameTimes_.drawGraph(world_.services().get<OverlayQueue>(),
                              world_.services().get<Screen>().pixelRatio);
}

// There is one slot: a second request before the frame ends replaces the first.
void DesktopApp::requestScreenshot(std::filesystem::path file) {
    screenshotRequest_ = std::move(file);
}

Image DesktopApp::capture() const {
    return renderer_ ? renderer_->readPixels() : Image{};
}

void DesktopApp::frame(double dt) {
    if (!window_)
        return;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    eventsThisFrame_ = false;
    if (!screenshotRequest_.empty())
        renderer_->redraw();
    world_.step(dt);
    if (!screenshotRequest_.empty()) {
        const std::filesystem::path file = std::exchange(screenshotRequest_, {});
        if (writePng(capture(), file)) {
            lastScreenshot_ = file;
            log::info("DesktopApp: screenshot written. file={}", file.string());
        } else {
            log::error("DesktopApp: screenshot could not be written. file={}", file.string());
        }
    }
    // An unchanged frame was not drawn: the one on screen stays up. One drawn where it changed
    // goes up only there when the window can show parts of its back buffer.
    if (renderer_->drewLastFrame() && !renderer_->presentAreas().empty()) {
        presentParts(renderer_->presentAreas());
    } else if (renderer_->drewLastFrame()) {
        SDL_GL_SwapWindow(window_);
    }
    const auto end = Clock::now();
    frameTimes_.record(std::chrono::duration<double, std::milli>(end - start).count());
    if (firstFrameMs_ < 0.0) {
        firstFrameMs_ = std::chrono::duration<double, std::milli>(end - processStart).count();
        log::info("DesktopApp: first frame presented. ms={:.1f}", firstFrameMs_);
    }
}

int DesktopApp::run(int maxFrames, bool fixedStep) {
    return loop(maxFrames, fixedStep, -1.0);
}

int DesktopApp::runFor(double seconds) {
    return loop(-1, false, seconds);
}

double DesktopApp::nextWait(double target, int stillFrames) {
    return stillFrames >= kStillFramesBeforeIdle ? std::max(target, kIdleFrameTime) : target;
}

int DesktopApp::loop(int maxFrames, bool fixedStep, double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    const auto begin = Clock::now();
    auto last = begin;
    // Paced, the frames that would draw what is already on screen are spared, and a screen that
    // stays still is looked at less often, until an event or a change brings the full rate back.
    renderer_->setSkipUnchanged(!fixedStep);
    int still = 0;
    while (window_ && !world_.quitRequested() && (maxFrames < 0 || frames < maxFrames)) {
        const double target = 1.0 / std::max(1, world_.targetFrameRate());
        const auto start = Clock::now();
        if (maxSeconds >= 0.0 && std::chrono::duration<double>(start - begin).count() >= maxSeconds)
            break;
        double dt = target;
        if (!fixedStep)
            dt = std::clamp(std::chrono::duration<double>(start - last).count(), 0.0, 0.1);
        last = start;
        frame(frames == 0 && !fixedStep ? target : dt);
        ++frames;
        if (!fixedStep) {
            still = renderer_->drewLastFrame() || eventsThisFrame_ ? 0 : still + 1;
            const double wait =
                nextWait(target, still) - std::chrono::duration<double>(Clock::now() - start).count();
            if (wait > 0.0 && still >= kStillFramesBeforeIdle)
                SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));  // a touch ends it
            else if (wait > 0.0)
                SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }
    renderer_->setSkipUnchanged(false);
    return frames;
}

}  // namespace engine
