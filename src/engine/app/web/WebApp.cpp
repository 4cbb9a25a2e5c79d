/*
 * Runs one world inside a browser page: a WebGL 2 canvas, the GLES renderer, pointer input and
 * link opening, with the browser calling the frame loop. DOM callbacks receive the app as their
 * user pointer and pass input to the WebPointer or changes of state to the app. A resize waits for
 * the next frame's beginFrame, while pause and quit reach the world at once, inside the event.
 * open must succeed before run, which hands loopCallback to the browser; each call works out a
 * time step and steps the world through frame.
 */
#include "engine/app/web/WebApp.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/input/web/WebPointer.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Screen.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "engine/system/LinkOpener.h"
#include "engine/system/web/WebLinkOpener.h"

namespace engine {

namespace {

// The GPU's own name where the browser tells it (the debug extension), else the masked one.
// The body is JavaScript.
// clang-format off
EM_JS(char*, web_renderer_name, (), {
    const gl = GL.currentContext && GL.currentContext.GLctx;
    let name = "";
    if (gl) {
        const info = gl.getExtension("WEBGL_debug_renderer_info");
        name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
    }
    const size = lengthBytesUTF8(name) + 1;
    const out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});
// clang-format on

WebApp& appOf(void* user) {
    // `user` is the `this` that open registered, so the listeners must be gone before the app is;
    // the destructor removes them.
    return *static_cast<WebApp*>(user);
}

// The list also holds fingers that did not cause this event. With two down and the second lifted,
// both are listed but only the second has isChanged, so the first stays down.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebPointer& pointer = appOf(user).pointer();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged)
            continue;
        const auto x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                pointer.fingerDown(t.identifier, x, y);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                pointer.fingerMoved(t.identifier, x, y);
                break;
            // Touch end and touch cancel both land here; the last argument tells the pointer which
            // it was.
            default:
                pointer.fingerUp(t.identifier, x, y, type == EMSCRIPTEN_EVENT_TOUCHCANCEL);
                break;
        }
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events on the canvas
}

// Moves are passed on whichever button is held; presses and releases only for button 0, the main
// one.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebPointer& pointer = appOf(user).pointer();
    const auto x = static_cast<float>(e->targetX), y = static_cast<float>(e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
        pointer.mouseMoved(x, y);
    else if (e->button == 0)
        pointer.mouseButton(type == EMSCRIPTEN_EVENT_MOUSEDOWN, x, y);
    return EM_TRUE;
}

// A held F3 toggles the graph once, as repeats are passed over. Returning false leaves every other
// key to the browser.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    if (std::string_view(e->key) == "F3" && !e->repeat) {
        appOf(user).toggleFrameGraph();
        return EM_TRUE;
    }
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
    appOf(user).markResized();
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    appOf(user).setPaused(e->hidden != 0);
    return EM_FALSE;
}

// The quit handlers run inside this call, the last chance for work such as main's flush of the
// preferences before the page goes.
const char* onBeforeUnload(int, const void*, void* user) {
    appOf(user).quit();
    return nullptr;  // no "leave this page?" question
}

}  // namespace

WebApp::WebApp(World& world) : world_(world) {
    order = -100;
}

// What calls back into this object stops first: the loop, the listeners, the hooks. The listener
// call clears every one registered through Emscripten's HTML5 interface, not just this app's. The
// hooks go before the services are replaced, because the services own the renderer and pointer;
// the context goes last, since the renderer's GL objects need it.
WebApp::~WebApp() {
    if (!context_)
        return;
    emscripten_cancel_main_loop();
    emscripten_html5_remove_all_event_listeners();
    world_.removeFrameHook(this);
    if (renderer_)
        world_.removeFrameHook(renderer_);
    if (pointer_)
        world_.removeFrameHook(pointer_);
    world_.services().set<RenderDevice>(RenderDevice::createDefault());
    world_.services().set<PointerDevice>(PointerDevice::createDefault());
    emscripten_webgl_destroy_context(context_);
}

bool WebApp::open(const WebOptions& options, std::string& error) {
    // A second call succeeds without applying its options.
    if (context_)
        return true;
    options_ = options;
    // Points into options_, not the caller's argument; updateMetrics reads the same name on later
    // resizes.
    const char* canvas = options_.canvas.c_str();
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;  // anti-aliasing, when afforded, is the renderer's own
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
    if (context <= 0) {
        error = "no WebGL 2 context on " + options_.canvas;
        return false;
    }
    emscripten_webgl_make_context_current(context);
    std::string glError;
    auto renderer = GlesRenderDevice::create(glError);
    if (!renderer) {
        emscripten_webgl_destroy_context(context);
        error = "renderer: " + glError;
        return false;
    }
    // Set only once the renderer exists, so after a failed open the destructor has nothing to undo
    // and open can be tried again.
    context_ = static_cast<int>(context);
    char* rawName = web_renderer_name();
    const std::string rendererName = rawName ? rawName : "";
    // The JavaScript side allocated the name with _malloc, so it is freed here once copied.
    std::free(rawName);
    const bool software = GlesRenderDevice::isSoftwareRenderer(rendererName);
    renderer->setSamples(options_.multisample && !software ? 4 : 0);
    renderer_ = renderer.get();
    world_.services().set<RenderDevice>(std::move(renderer));
    auto pointer = std::make_unique<WebPointer>();
    pointer_ = pointer.get();
    world_.services().set<PointerDevice>(std::move(pointer));
    world_.services().set<LinkOpener>(std::make_unique<WebLinkOpener>());
    world_.addFrameHook(this);
    world_.addFrameHook(pointer_);
    world_.addFrameHook(renderer_);

    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, onMouse);
    // Heard on the whole document, so a button let go outside the canvas still ends its press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(canvas, this, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onKey);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_beforeunload_callback(this, onBeforeUnload);
    // Needs pointer_ and the Screen service, and gives the first frame its real size.
    updateMetrics();
    const Screen& screen = world_.services().get<Screen>();
    log::info("WebApp: context made. renderer={} version={} drawable={}x{} ratio={:.2f} samples={}",
              rendererName, reinterpret_cast<const char*>(glGetString(GL_VERSION)), screen.width,
              screen.height, screen.pixelRatio, renderer_->samples());
    return true;
}

void WebApp::updateMetrics() {
    resized_ = false;
    double cssWidth = 0.0, cssHeight = 0.0;
    emscripten_get_element_css_size(options_.canvas.c_str(), &cssWidth, &cssHeight);
    // A canvas without layout reports 0; the floor keeps the division by cssHeight below valid.
    cssWidth = std::max(cssWidth, 1.0);
    cssHeight = std::max(cssHeight, 1.0);
    const double ratio = std::max(emscripten_get_device_pixel_ratio(), 0.25);
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    emscripten_set_canvas_element_size(options_.canvas.c_str(), width, height);
    Screen& screen = world_.services().get<Screen>();
    screen.width = width;
    screen.height = height;
    // Taken from the rounded height, so it matches the real buffer: 333 CSS pixels at ratio 1.5
    // give 499.5, rounded to 500, and a pixelRatio of about 1.5015.
    screen.pixelRatio = static_cast<float>(height / cssHeight);
    pointer_->setMetrics(static_cast<float>(cssHeight), screen.pixelRatio);
}

// Listeners hear real changes only. Touches are cancelled before they are told, since a finger's
// end may never arrive once the page is hidden.
void WebApp::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused && pointer_)
        pointer_->cancelAll();
    world_.applicationPause(paused);
    lastFrame_ = -1.0;  // the hidden time is no frame time
}

// The guard lets applicationQuit run once at most; afterwards loopCallback returns without
// stepping.
void WebApp::quit() {
    if (world_.quitRequested())
        return;
    world_.applicationQuit();
    world_.requestQuit();
}

void WebApp::beginFrame(World&) {
    // Done before anything is drawn, because setting a canvas's size clears it.
    if (resized_)
        updateMetrics();
    if (frameGraph_)
        frameTimes_.drawGraph(world_.services().get<OverlayQueue>(),
                              world_.services().get<Screen>().pixelRatio);
}

// dt is in seconds, the recorded times in milliseconds. There is no swap: the browser shows the
// canvas after the callback returns.
void WebApp::frame(double dt) {
    if (!context_)
        return;
    const double start = emscripten_get_now();
    world_.step(dt);
    const double end = emscripten_get_now();
    frameTimes_.record(end - start);
    ++frames_;
    if (firstFrameMs_ < 0.0) {
        firstFrameMs_ = end;  // performance.now(): milliseconds since the page's navigation began
        log::info("WebApp: first frame drawn. ms={:.1f}", firstFrameMs_);
    }
}

void WebApp::loopCallback(void* self) {
    auto& app = *static_cast<WebApp*>(self);
    if (app.paused_ || app.world_.quitRequested())
        return;
    const double now = emscripten_get_now();
    const double target = 1.0 / std::max(1, app.world_.targetFrameRate());
    // The first frame, and the first after a pause, has no previous time and takes one target
    // step. Later steps are capped: a 250 ms stall advances the world by 0.1 s, not 0.25. The
    // target rate does not set the pace here.
    const double dt = app.lastFrame_ < 0.0 ? target : std::clamp((now - app.lastFrame_) / 1000.0, 0.0, 0.1);
    app.lastFrame_ = now;
    app.frame(dt);
}

void WebApp::run() {
    // At the display's refresh (requestAnimationFrame). The call does not return: main's stack
    // unwinds to the browser, and the runtime lives on in the page's callbacks.
    emscripten_set_main_loop_arg(&WebApp::loopCallback, this, 0, 1);
    __builtin_unreachable();
}

}  // namespace engine
