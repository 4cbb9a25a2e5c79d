// The desktop platform on a real display: window, GLES drawing, screenshots, events.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "DesktopFixture.h"
#include "engine/core/Object.h"
#include "engine/input/ScriptedPointer.h"  // the default backend, for services().get
#include "engine/input/sdl/SdlPointer.h"
#include "engine/render/BackgroundGradient.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "engine/storage/Paths.h"

namespace engine::testing {
namespace {

// Captured rows run from the top down, while the screen points used by these tests count from the
// bottom, so the row is flipped first. In an image 100 wide and 80 high, (2, 1) is row 78 and byte
// (78 * 100 + 2) * 4 = 31208. There is no bounds check: the caller must pass a point inside the
// image.
glm::ivec4 pixelAt(const Image& img, int x, int yFromBottom) {
    const int y = img.height - 1 - yFromBottom;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

// Red, green and blue are each held to the tolerance on their own; alpha is not compared. A miss
// does not stop the test, so one run reports each wrong channel with the place it was read.
void expectNear(glm::ivec4 got, glm::ivec3 want, int tolerance, const char* where) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

// Records what game code sees of the pointer during the frame.
class PointerProbe final : public Component {
  public:
    // Starts at a value no test expects, so a probe whose update did not run cannot pass for a
    // pointer that stood still.
    glm::vec2 delta{-1.0f};

  protected:
    // The delta is read inside the frame, when components run, because that is the value game code
    // acts on. Reading it after frame() returns could show a different state of the device.
    void update(float) override { delta = world().services().get<PointerDevice>().delta(); }
};

class DesktopAppTest : public DesktopFixture {
  protected:
    // A camera looking along +z at an unlit quad-sized box in the middle of the screen.
    MeshRenderer* centredBox(glm::vec4 color) {
        Object* cam = world.createObject("Camera");
        cam->setPosition({0, 0, -5});
        cam->addComponent<Camera>();
        auto mesh = std::make_shared<Mesh>();
        MeshBuilder(*mesh).box({0, 0, 0}, {1, 1, 1});
        Object* box = world.createObject("Box");
        // Unlit, so no light is needed and the colour can be compared directly with the pixels:
        // 0.2, 0.6, 1.0 reads back as 51, 153, 255.
        return box->addComponent<MeshRenderer>(mesh, Material::create("Flat", Shading::Unlit, color));
    }
};

TEST_F(DesktopAppTest, WindowIsPortraitAndTheScreenServiceFollowsItsDrawable) {
    int w = 0, h = 0;
    // The drawable is measured in pixels, which on a high-density display are more than the
    // window's own units. Screen is expected to hold the pixel size.
    SDL_GL_GetDrawableSize(app->window(), &w, &h);
    const Screen& screen = world.services().get<Screen>();
    EXPECT_EQ(screen.width, w);
    EXPECT_EQ(screen.height, h);
    EXPECT_GT(h, w);

    // The size is asked for in window units, and a window manager may apply it some time later, so
    // up to five frames are given for it to arrive. At a pixel ratio of 2 the width becomes 800,
    // not 400, and the loop simply runs all five.
    SDL_SetWindowSize(app->window(), 400, 500);
    for (int i = 0; i < 5 && world.services().get<Screen>().width != 400; ++i)
        frame();
    EXPECT_EQ(world.services().get<Screen>().width, 400 * static_cast<int>(screen.pixelRatio));
    // One more frame, so that the captured picture is of a frame begun after the new size was
    // known.
    frame();
    EXPECT_EQ(app->capture().width, world.services().get<Screen>().width);
}

TEST_F(DesktopAppTest, FrameShowsTheSceneOverTheGradientAndTheOverlayOnTop) {
    centredBox({1, 0, 0, 1});
    auto* backdrop = world.createObject("Backdrop")->addComponent<BackgroundGradient>();
    // Each layer has a pure colour of its own: blue to green behind, red for the box, white for
    // the overlay. A layer drawn in the wrong order therefore shows as a wrong channel, not as a
    // slight shade.
    backdrop->material->setColor("_TopColor", {0, 0, 1, 1});
    backdrop->material->setColor("_BottomColor", {0, 1, 0, 1});
    OverlayQuad quad;
    // Overlay corners are in pixels from the bottom left, the same origin pixelAt uses, so the
    // sample at (30, 30) falls well inside the square from 10 to 60.
    quad.corners[0] = {10, 10};
    quad.corners[1] = {60, 10};
    quad.corners[2] = {60, 60};
    quad.corners[3] = {10, 60};
    quad.color = {1, 1, 1, 1};
    world.services().get<OverlayQueue>().layer(0).quads.push_back(quad);
    frame();

    const Image img = app->capture();
    ASSERT_GT(img.width, 0);
    expectNear(pixelAt(img, img.width / 2, img.height / 2), {255, 0, 0}, 3, "box in the middle");
    // The gradient is sampled one pixel in from the edge, where it has already moved a little from
    // its end colour; hence the wider tolerance of 6.
    expectNear(pixelAt(img, img.width / 2, img.height - 2), {0, 0, 255}, 6, "top of the gradient");
    expectNear(pixelAt(img, img.width - 2, 1), {0, 255, 0}, 6, "bottom of the gradient");
    expectNear(pixelAt(img, 30, 30), {255, 255, 255}, 3, "overlay quad");
    // Drawing a frame uses up the queued overlay. A test that wants a quad in several frames has
    // to push it again before each one.
    EXPECT_TRUE(world.services().get<OverlayQueue>().layers().empty());
}

TEST_F(DesktopAppTest, PropertyBlockColoursShowPerObjectInOneDrawCall) {
    Object* cam = world.createObject("Camera");
    cam->setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder(*mesh).box({0, 0, 0}, {1.5f, 1.5f, 1.5f});
    const MaterialPtr material = Material::create("Shared", Shading::Unlit);
    MaterialPropertyBlock block;
    const glm::vec4 colors[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    Object* objects[2];
    for (int i = 0; i < 2; ++i) {
        objects[i] = world.createObject("Box");
        objects[i]->setPosition({i == 0 ? -1.5f : 1.5f, 0, 0});
        // One block is refilled for both boxes. The left box must stay red after the block has
        // turned blue, so this also fails if a renderer follows later changes to the block it was
        // given.
        block.setColor("_Color", colors[i]);
        objects[i]->addComponent<MeshRenderer>(mesh, material)->setPropertyBlock(block);
    }
    frame();
    // The scene has neither backdrop nor overlay, so the single draw call is the two boxes
    // together. They share one mesh and one material, and differ only in their property blocks and
    // positions.
    EXPECT_EQ(app->renderer().stats().drawCalls, 1);

    const Image img = app->capture();
    auto* camera = cam->getComponent<Camera>();
    for (int i = 0; i < 2; ++i) {
        // Each box is sampled at its projected centre, which keeps the check independent of the
        // window's size and the camera's field of view.
        const glm::vec3 p = camera->worldToScreenPoint(objects[i]->position());
        expectNear(pixelAt(img, static_cast<int>(p.x), static_cast<int>(p.y)),
                   glm::ivec3(glm::vec3(colors[i]) * 255.0f), 3, i == 0 ? "left box" : "right box");
    }
}

TEST_F(DesktopAppTest, BlendedSurfacesAndSpritesMixWithWhatIsBehind) {
    centredBox({0, 0, 1, 1});  // blue, filling the middle of the screen
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder(*mesh).box({0, 0, 0}, {0.5f, 0.5f, 0.1f});
    // Half-transparent red over the blue box gives 0.5 * 255 = 128 in red and leaves 128 of the
    // blue, which is the {128, 0, 128} expected below.
    const MaterialPtr glass = Material::create("Glass", Shading::Unlit, {1, 0, 0, 0.5f});
    glass->blend = BlendMode::Transparent;
    Object* pane = world.createObject("Pane");
    pane->setPosition({-0.25f, 0, -1.0f});  // in front of the box, left of the middle
    pane->addComponent<MeshRenderer>(mesh, glass);

    auto texture = std::make_shared<Image>();
    texture->width = texture->height = 2;
    // Four opaque green pixels. The transparency comes from the sprite's own colour, whose alpha
    // of 0.5 mixes green and blue to {0, 128, 128}.
    texture->rgba = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    Object* sprite = world.createObject("Sprite");
    sprite->setPosition({0.25f, 0, -1.0f});
    auto* s = sprite->addComponent<SpriteRenderer>();
    s->sprite = texture;
    s->size = {0.4f, 0.4f};
    s->color = {1, 1, 1, 0.5f};
    // A flat pane whose front faces the camera is drawn; its twin turned away is not.
    auto flat = std::make_shared<Mesh>();
    // The corner order decides which side is the front. Going from +x to -x along the bottom and
    // then up makes the quad face -z, where the camera stands; reversing the order would turn it
    // away.
    MeshBuilder(*flat).quad({0.1f, -0.1f, 0}, {-0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0});
    Object* facing = world.createObject("Facing");
    facing->setPosition({0, 0.3f, -1.0f});
    facing->addComponent<MeshRenderer>(flat, glass);
    Object* away = world.createObject("Away");
    away->setPosition({0, -0.3f, -1.0f});
    // Half a turn about the vertical axis shows the camera the back of the quad. Backs are not
    // drawn, so the untouched blue of the box is expected at its centre.
    away->setEulerAngles({0, 180, 0});
    away->addComponent<MeshRenderer>(flat, glass);
    frame();

    const Image img = app->capture();
    auto* camera = world.find("Camera")->getComponent<Camera>();
    for (Object* o : {facing, away}) {
        const glm::vec3 p = camera->worldToScreenPoint(o->position());
        expectNear(pixelAt(img, static_cast<int>(p.x), static_cast<int>(p.y)),
                   o == facing ? glm::ivec3{128, 0, 128} : glm::ivec3{0, 0, 255}, 4, o->name().c_str());
    }
    const glm::vec3 left = camera->worldToScreenPoint(pane->position());
    const glm::vec3 right = camera->worldToScreenPoint(sprite->position());
    expectNear(pixelAt(img, static_cast<int>(left.x), static_cast<int>(left.y)), {128, 0, 128}, 4,
               "half red over blue");
    expectNear(pixelAt(img, static_cast<int>(right.x), static_cast<int>(right.y)), {0, 128, 128}, 4,
               "half green sprite over blue");
}

TEST_F(DesktopAppTest, ScreenshotWritesThePngOfTheFrameDrawn) {
    centredBox({0.2f, 0.6f, 1.0f, 1});
    // The process id in the name keeps test runs at the same time from writing over each other's
    // file.
    const auto file =
        std::filesystem::temp_directory_path() / ("quillory-shot-" + std::to_string(::getpid()) + ".png");
    // A file left by an earlier run is removed first; otherwise it could be loaded below in place
    // of the one this frame should write.
    std::filesystem::remove(file);
    app->requestScreenshot(file);
    frame();
    ASSERT_EQ(app->lastScreenshot(), file);

    int w = 0, h = 0, channels = 0;
    // The last argument makes stb_image deliver four channels whatever the PNG holds, so the index
    // below can count four bytes a pixel. The decoded buffer belongs to the caller and is released
    // with stbi_image_free.
    unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr);
    const Image img = app->capture();
    EXPECT_EQ(w, img.width);
    EXPECT_EQ(h, img.height);
    // Index of the middle pixel's red byte. The colour 0.2, 0.6, 1.0 given to the box should come
    // back from the file as 51, 153 and 255.
    const std::size_t centre =
        (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2)) * 4;
    EXPECT_NEAR(data[centre], 51, 3);
    EXPECT_NEAR(data[centre + 1], 153, 3);
    EXPECT_NEAR(data[centre + 2], 255, 3);
    stbi_image_free(data);
    std::filesystem::remove(file);

    // An unwritable target is reported, not taken as written.
    app->requestScreenshot("/proc/quillory/nowhere.png");
    frame();
    // The failed request leaves the path of the last picture that was written. The comparison is
    // of paths, so it holds although that file has just been deleted.
    EXPECT_EQ(app->lastScreenshot(), file);
}

TEST_F(DesktopAppTest, F12ScreenshotsNeverReplaceOnesAnEarlierSessionLeft) {
    const auto dir = std::filesystem::temp_directory_path() / ("quillory-f12-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "screenshots");
    for (const char* kept : {"quillory-1.png", "quillory-2.png"})
        std::ofstream(dir / "screenshots" / kept) << "an earlier session's";
    // The override has to be in place before F12 is pressed, as it decides where the pictures go,
    // and is cleared afterwards so that it does not reach into other tests. The checks in between
    // are EXPECTs, which let the test run on to the reset.
    setUserDataDirOverride(dir);
    // Pushes a key press into SDL's own queue, so it takes the path of a real one. Two frames
    // follow, so that by the time the path is checked the press has been handled and its picture
    // written.
    auto pressF12 = [&] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F12;
        SDL_PushEvent(&e);
        frame();
        frame();
    };
    pressF12();
    // Numbers 1 and 2 are taken by the files made above, so the first free one is 3, and the
    // second press must go on to 4.
    EXPECT_EQ(app->lastScreenshot(), dir / "screenshots" / "quillory-3.png");
    pressF12();
    EXPECT_EQ(app->lastScreenshot(), dir / "screenshots" / "quillory-4.png");
    setUserDataDirOverride({});
    for (const char* kept : {"quillory-1.png", "quillory-2.png"}) {
        std::ifstream in(dir / "screenshots" / kept);
        // The old files are compared by content, since a file that had been overwritten would
        // still exist under its name.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier session's") << kept;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(DesktopAppTest, MouseEventsDriveThePrimaryPointer) {
    PointerDevice& pointer = world.services().get<PointerDevice>();
    // The service that game code looks up must be the very object the app feeds with SDL events.
    // With any other pointer behind the service, the checks below would watch a device that the
    // events do not reach.
    ASSERT_EQ(&pointer, static_cast<PointerDevice*>(&app->pointer()));
    int winW = 0, winH = 0;
    SDL_GetWindowSize(app->window(), &winW, &winH);
    const float ratio = world.services().get<Screen>().pixelRatio;
    // Let the display's own events (the pointer entering the new window) arrive first.
    for (int i = 0; i < 3; ++i) {
        SDL_Delay(20);
        frame();
    }

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    SDL_PushEvent(&e);
    frame();
    EXPECT_TRUE(pointer.pressed());
    // SDL counts window units from the top left; the pointer reports pixels from the bottom left.
    // In a window 800 high at a ratio of 2, (100, 200) becomes (200, 1200).
    EXPECT_EQ(pointer.position(), glm::vec2(100 * ratio, (winH - 200) * ratio)) << "bottom-left origin";

    // SDL_Event is a union, so the button fields of the last event would otherwise be read as
    // parts of the next one.
    e = {};
    e.type = SDL_MOUSEMOTION;
    // Moving from (100, 200) to (130, 180) is 30 to the right and, with y turned over, 20 up. The
    // event's relative fields stay zero, so the expected delta can come only from the two
    // positions.
    e.motion.x = 130;
    e.motion.y = 180;
    SDL_PushEvent(&e);
    auto* probe = world.createObject("Probe")->addComponent<PointerProbe>();
    frame();
    EXPECT_EQ(probe->delta, glm::vec2(30 * ratio, 20 * ratio));
    // A frame without events: the movement belongs to the frame in which it arrived and must not
    // be reported twice.
    frame();
    EXPECT_EQ(probe->delta, glm::vec2(0.0f)) << "no movement since the last frame";

    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 130;
    e.button.y = 180;
    SDL_PushEvent(&e);
    frame();
    EXPECT_FALSE(pointer.pressed());
}

TEST_F(DesktopAppTest, AClickWhosePressAndReleaseArriveTogetherIsSeen) {
    PointerDevice& pointer = world.services().get<PointerDevice>();
    for (int i = 0; i < 3; ++i) {
        SDL_Delay(20);
        frame();
    }
    // A touchpad tap: both events wait in SDL's queue for the same frame.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 60;
        e.button.y = 90;
        SDL_PushEvent(&e);
    }
    frame();
    // If both events were applied in one frame, the button would already be up when components
    // look, and the tap would go unnoticed. The press has to last for a whole frame and the
    // release wait for the next.
    EXPECT_TRUE(pointer.pressed()) << "the frame sees the press";
    frame();
    EXPECT_FALSE(pointer.pressed()) << "and the next one the release";
}

TEST_F(DesktopAppTest, FocusAndQuitBecomeApplicationEvents) {
    std::vector<bool> pauses;
    int quits = 0;
    world.applicationPause.add([&](bool p) { pauses.push_back(p); });
    world.applicationQuit.add([&] { ++quits; });
    auto windowEvent = [&](Uint8 kind) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        // The event names the app's own window, as a real one from the window manager would.
        e.window.windowID = SDL_GetWindowID(app->window());
        SDL_PushEvent(&e);
    };
    // Whatever focus the window manager gave at start-up, a loss then a gain is reported as such.
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Starting from a known state of having focus, and dropping whatever was reported on the way
    // there, makes the list below independent of how the window was opened.
    frame();
    pauses.clear();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(app->paused());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_EQ(pauses, (std::vector<bool>{true, false})) << "a repeated loss is reported once";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The quit is already in the queue when the loop starts, so run must return 1 and not go on
    // towards the 100 it is given. The quit is also to be announced once, not once for each place
    // that notices it.
    EXPECT_EQ(app->run(100, true), 1) << "the loop ends on the frame the quit arrives";
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(world.quitRequested());
}

// The lit look, worked out on the CPU with the plain formulas: half-Lambert diffuse h^1.6, a
// highlight (n.h)^40 and a rim (1 - n.v)^3, against the middle pixel of a large lit card turned
// towards the light by each case's angles.
TEST_F(DesktopAppTest, LitSurfacesShowTheirDiffuseHighlightAndRim) {
    struct Case {
        const char* name;
        glm::vec3 cardAngles, lightAngles;
    };
    const Case cases[] = {
        {"facing, light from behind the eye: the full highlight", {0, 0, 0}, {0, 0, 0}},
        {"facing, light from above", {0, 0, 0}, {45, 0, 0}},
        {"turned up, light from the side", {35, 0, 0}, {20, 40, 0}},
        {"turned far away: the rim shows", {72, 0, 0}, {30, -20, 0}},
        {"turned from the light: ambient and rim", {0, 60, 0}, {0, -80, 0}},
    };
    const glm::vec3 albedo(0.6f, 0.4f, 0.2f);
    Object* cam = world.createObject("Camera");
    cam->setPosition({0, 0, -5});
    auto* camera = cam->addComponent<Camera>();
    Object* sun = world.createObject("Light");
    auto* light = sun->addComponent<DirectionalLight>();
    auto mesh = std::make_shared<Mesh>();
    // The card is 4 units high so that it still covers the sampled pixel when tilted: at 72
    // degrees about 4 * cos 72 = 1.2 units of height remain around its centre.
    MeshBuilder(*mesh).quad({2, -2, 0}, {-2, -2, 0}, {-2, 2, 0}, {2, 2, 0});
    Object* card = world.createObject("Card");
    card->addComponent<MeshRenderer>(mesh, Material::create("Lit", Shading::Lit, glm::vec4(albedo, 1.0f)));
    for (const Case& c : cases) {
        card->setEulerAngles(c.cardAngles);
        sun->setEulerAngles(c.lightAngles);
        frame();
        // The upper 3x3 part is enough to turn the normal because the card is rotated but not
        // scaled. A card scaled unevenly would need the inverse transpose here.
        const glm::vec3 n = glm::normalize(glm::mat3(card->localToWorld()) * mesh->vertices[0].normal);
        // A light's forward is the way its rays travel; the formulas want the direction towards
        // the light, hence the minus sign.
        const glm::vec3 l = -glm::normalize(sun->forward());
        const glm::vec3 v = glm::normalize(cam->position() - card->position());
        const glm::vec3 sunColor = light->color * light->intensity;
        // In the last case the light stands 140 degrees from the normal: cos 140 = -0.77, h = 0.12
        // and h^1.6 is about 0.03. Almost no sunlight is left, so the ambient part and the rim
        // make up the colour.
        const float h = std::clamp(glm::dot(n, l) * 0.5f + 0.5f, 0.0f, 1.0f);
        // In the first case normal, light and eye all lie on one line, so the power is 1 and the
        // highlight adds its full 0.22 of the sun's colour. The max keeps a negative cosine from
        // being raised to an even-looking power and lighting the far side.
        const float spec = std::pow(std::max(glm::dot(n, glm::normalize(l + v)), 0.0f), 40.0f) * 0.22f;
        // Seen straight on, the rim is zero. At 72 degrees n.v is 0.31, and 0.69^3 * 0.12 = 0.04
        // adds about 10 of 255 to each channel, well above the tolerance of 2.
        const float rim = std::pow(1.0f - std::max(glm::dot(n, v), 0.0f), 3.0f) * 0.12f;
        const glm::vec3 want = glm::clamp(
            albedo * (light->ambient + sunColor * std::pow(h, 1.6f)) + sunColor * spec + rim, 0.0f, 1.0f);
        const glm::vec3 p = camera->worldToScreenPoint(card->position());
        expectNear(pixelAt(app->capture(), static_cast<int>(p.x), static_cast<int>(p.y)),
                   glm::ivec3(glm::round(want * 255.0f)), 2, c.name);
    }
}

// Opaque surfaces in one place at one depth: the one of the higher queue is drawn later and shows,
// whichever was made first and whatever their depth order.
TEST_F(DesktopAppTest, OpaqueSurfacesOfAHigherQueueAreDrawnAfterTheOthers) {
    Object* cam = world.createObject("Camera");
    cam->setPosition({0, 0, -5});
    auto* camera = cam->addComponent<Camera>();
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder(*mesh).quad({1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0});
    const MaterialPtr red = Material::create("Red", Shading::Unlit, {1, 0, 0, 1});
    const MaterialPtr blue = Material::create("Blue", Shading::Unlit, {0, 0, 1, 1});
    Object* first = world.createObject("First");
    first->addComponent<MeshRenderer>(mesh, red);
    Object* second = world.createObject("Second");
    second->addComponent<MeshRenderer>(mesh, blue);
    struct Case {
        int redQueue, blueQueue;
        glm::ivec3 want;
    };
    // Both quads use the same mesh at the origin, so their depths are equal and the drawing order
    // alone decides what shows. The cases go back and forth between red and blue, so neither
    // creation order nor the order of the frame before can give the right answers.
    for (const Case& c : {Case{1, 0, {255, 0, 0}}, Case{0, 1, {0, 0, 255}}, Case{2, 1, {255, 0, 0}}}) {
        red->renderQueue = c.redQueue;
        blue->renderQueue = c.blueQueue;
        frame();
        const glm::vec3 p = camera->worldToScreenPoint({0, 0, 0});
        expectNear(pixelAt(app->capture(), static_cast<int>(p.x), static_cast<int>(p.y)), c.want, 1,
                   c.redQueue > c.blueQueue ? "red later" : "blue later");
    }
}

// Needs no window or GL context, as it checks names alone; hence a plain TEST without the fixture.
// The empty name counts as real hardware.
TEST(GlesRenderDeviceNames, SoftwareRenderersAreRecognised) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"Mali-G52 MC2", false},
        {"Adreno (TM) 610", false},
        {"", false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(GlesRenderDevice::isSoftwareRenderer(name), software) << name;
}

TEST_F(DesktopAppTest, MultisamplingIsLeftToTheGpuAndSmoothsEdgesWithoutChangingTheRest) {
    // The box's left edge falls inside a pixel column; with samples it shows as a blend.
    centredBox({1, 0, 0, 1});
    // Both ends of the gradient are the same blue, so across the sampled row any red between 0 and
    // 255 must come from the edge of the box.
    auto* backdrop = world.createObject("Backdrop")->addComponent<BackgroundGradient>();
    backdrop->material->setColor("_TopColor", {0, 0, 1, 1});
    backdrop->material->setColor("_BottomColor", {0, 0, 1, 1});
    GlesRenderDevice& gl = app->renderer();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The default is checked only when QUILLORY_MSAA does not set it. A software renderer is
    // expected to start without samples, since it would pay for each of them on the CPU.
    if (!std::getenv("QUILLORY_MSAA") && GlesRenderDevice::isSoftwareRenderer(renderer ? renderer : "")) {
        EXPECT_EQ(gl.samples(), 0);
    }
    auto image = std::make_shared<Image>();
    image->width = image->height = 2;
    // Two by two pixels of four bytes, all white, so a textured quad shows its own colour
    // unchanged and can be compared with the plain one.
    image->rgba.assign(16, 255);
    auto overlay = [&] {
        // A plain quad between two textured ones: all three go in one draw.
        OverlayLayer& layer = world.services().get<OverlayQueue>().layer(0);
        for (int i = 0; i < 3; ++i) {
            OverlayQuad q;
            // The quads start at 10, 40 and 70 and are 20 wide, so 20, 50 and 80 are their
            // middles, the points sampled below.
            const auto x = static_cast<float>(10 + i * 30);
            q.corners[0] = {x, 10};
            q.corners[1] = {x + 20, 10};
            q.corners[2] = {x + 20, 30};
            q.corners[3] = {x, 30};
            q.color = i == 1 ? glm::vec4(0, 1, 0, 1) : glm::vec4(1, 1, 0, 1);
            if (i != 1)
                q.texture = image;
            layer.quads.push_back(q);
        }
    };
    // Counts pixels of the middle row whose red is neither that of the backdrop (near 0) nor that
    // of the box (near 255). Without samples an edge pixel belongs wholly to one or the other, so
    // the count must be 0.
    auto blendedEdgePixels = [](const Image& img) {
        int blended = 0;
        for (int x = 0; x < img.width; ++x) {
            const int r = pixelAt(img, x, img.height / 2).x;
            blended += r > 20 && r < 235 ? 1 : 0;
        }
        return blended;
    };
    for (int samples : {0, 4}) {
        gl.setSamples(samples);
        overlay();
        frame();
        const Image img = app->capture();
        ASSERT_GT(img.width, 0);
        const std::string where = std::to_string(gl.samples()) + " samples";
        expectNear(pixelAt(img, img.width / 2, img.height / 2), {255, 0, 0}, 3, where.c_str());
        expectNear(pixelAt(img, 2, 2), {0, 0, 255}, 3, where.c_str());
        expectNear(pixelAt(img, 20, 20), {255, 255, 0}, 3, where.c_str());
        expectNear(pixelAt(img, 50, 20), {0, 255, 0}, 3, where.c_str());
        expectNear(pixelAt(img, 80, 20), {255, 255, 0}, 3, where.c_str());
        EXPECT_EQ(gl.stats().drawCalls, 3) << where;  // background, box, overlay
        // The branch goes by the number of samples the device reports, not the number asked for,
        // so a driver that grants none is held to the hard-edged result.
        if (gl.samples() > 1) {
            EXPECT_GT(blendedEdgePixels(img), 0) << where;
        } else {
            EXPECT_EQ(blendedEdgePixels(img), 0) << where;
        }
    }
}

TEST_F(DesktopAppTest, SparedFramesDrawOnlyWhatChangedAndLookLikeWholeOnes) {
    centredBox({1, 0, 0, 1});
    world.createObject("Light")->addComponent<DirectionalLight>();
    auto* backdrop = world.createObject("Backdrop")->addComponent<BackgroundGradient>();
    backdrop->material->setColor("_TopColor", {0, 0, 1, 1});
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder(*mesh).box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Object* mover = world.createObject("Mover");
    mover->setPosition({1.2f, 1.5f, 0});
    mover->addComponent<MeshRenderer>(mesh, Material::create("Lit", Shading::Lit, {0.2f, 0.8f, 0.3f, 1}));
    glm::vec4 label{1, 1, 1, 1};
    // The label is queued anew for each frame because drawing empties the queue. Leaving it out
    // would itself be a change of the picture, and no frame would count as unchanged.
    auto step = [&] {
        OverlayQuad quad;
        quad.corners[0] = {10, 10};
        quad.corners[1] = {60, 10};
        quad.corners[2] = {60, 40};
        quad.corners[3] = {10, 40};
        quad.color = label;
        world.services().get<OverlayQueue>().layer(0).quads.push_back(quad);
        frame();
    };
    GlesRenderDevice& gl = app->renderer();
    gl.setSkipUnchanged(true);
    step();
    const Image first = app->capture();
    const std::int64_t whole = static_cast<std::int64_t>(first.width) * first.height;
    EXPECT_TRUE(gl.drewLastFrame());
    EXPECT_EQ(gl.stats().pixelsDrawn, whole);

    // Nothing changed: nothing is drawn or presented, and the kept picture is the same.
    const int skipped = gl.stats().framesSkipped;
    step();
    EXPECT_FALSE(gl.drewLastFrame());
    EXPECT_EQ(gl.stats().framesSkipped, skipped + 1);
    // Though this frame drew nothing, a capture must still give the last picture, byte for byte.
    EXPECT_EQ(app->capture().rgba, first.rgba);

    // A box moved and a label recoloured: only around them, and the picture is what a whole frame
    // draws (but for the last bit, where a software rasteriser's faster paths for whole tiles round
    // differently).
    mover->setPosition({1.1f, 1.3f, 0});
    label = {1, 1, 0, 1};
    step();
    EXPECT_TRUE(gl.drewLastFrame());
    // For a window of 400 by 800, whole is 320000 pixels and the redrawn part must stay below
    // 80000. The area has to take in where the box was as well as where it is now, or its old
    // image would remain.
    EXPECT_LT(gl.stats().pixelsDrawn, whole / 4);
    const Image partial = app->capture();
    // The same world is drawn again in full as the reference. The partial picture was captured
    // before this, as the new frame replaces it.
    gl.setSkipUnchanged(false);
    step();
    EXPECT_EQ(gl.stats().pixelsDrawn, whole);
    EXPECT_LE(largestDifference(partial, app->capture()), 1);
    expectNear(pixelAt(partial, 30, 30), {255, 255, 0}, 3, "the recoloured label");

    // A screenshot, or the window shown again, has the frame drawn whole though nothing changed.
    gl.setSkipUnchanged(true);
    // The first step may draw, since the setting has just been switched on again; the second must
    // be skipped. That shows the draws below come from the screenshot and the event, not from some
    // leftover change.
    step();
    step();
    EXPECT_FALSE(gl.drewLastFrame());
    const auto file =
        std::filesystem::temp_directory_path() / ("quillory-spared-" + std::to_string(::getpid()) + ".png");
    app->requestScreenshot(file);
    step();
    EXPECT_TRUE(gl.drewLastFrame());
    EXPECT_EQ(gl.stats().pixelsDrawn, whole);
    std::filesystem::remove(file);
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    // When a window is uncovered its old contents may be lost, so a picture believed to be
    // unchanged has to be drawn again in full.
    shown.window.event = SDL_WINDOWEVENT_EXPOSED;
    shown.window.windowID = SDL_GetWindowID(app->window());
    SDL_PushEvent(&shown);
    step();
    EXPECT_TRUE(gl.drewLastFrame());
    EXPECT_EQ(gl.stats().pixelsDrawn, whole);
    gl.setSkipUnchanged(false);
}

TEST_F(DesktopAppTest, AStillSceneIsKeptInALayerThatFramesDrawOverAsTheWholeSceneWouldLook) {
    Object* cam = world.createObject("Camera");
    cam->setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    world.createObject("Light")->addComponent<DirectionalLight>();
    auto* backdrop = world.createObject("Backdrop")->addComponent<BackgroundGradient>();
    backdrop->material->setColor("_TopColor", {0, 0, 1, 1});
    auto mesh = std::make_shared<Mesh>();
    MeshBuilder(*mesh).box({0, 0, 0}, {1, 1, 1});
    const MaterialPtr material = Material::create("Shared", Shading::Lit);
    MaterialPropertyBlock block;
    std::vector<MeshRenderer*> board;
    for (int i = 0; i < 4; ++i) {
        Object* o = world.createObject("Box");
        // The four boxes stand at x = -2.25, -0.75, 0.75 and 2.25, tilted so that several faces
        // with different shading are compared, not one flat colour.
        o->setPosition({-2.25f + 1.5f * static_cast<float>(i), -1.0f, 0});
        o->setEulerAngles({30, 20, 0});
        block.setColor("_Color", {0.2f * static_cast<float>(i), 0.8f, 0.3f, 1});
        board.push_back(o->addComponent<MeshRenderer>(mesh, material));
        board.back()->setPropertyBlock(block);
    }
    // One piece in front of the board, crossing it when it moves; a see-through pane and a sprite
    // over both, drawn on the kept layer every frame.
    Object* piece = world.createObject("Piece");
    piece->setPosition({-2.0f, -1.0f, -1.0f});
    piece->addComponent<MeshRenderer>(mesh, Material::create("Piece", Shading::Lit, {0.9f, 0.4f, 0.1f, 1}));
    const MaterialPtr glass = Material::create("Glass", Shading::Unlit, {1, 1, 1, 0.4f});
    glass->blend = BlendMode::Transparent;
    Object* pane = world.createObject("Pane");
    pane->setPosition({0.5f, -1.0f, -2.0f});
    pane->addComponent<MeshRenderer>(mesh, glass);
    auto texture = std::make_shared<Image>();
    texture->width = texture->height = 1;
    texture->rgba = {255, 0, 255, 255};
    auto* sprite = world.createObject("Sprite")->addComponent<SpriteRenderer>();
    sprite->object().setPosition({-1.0f, -1.0f, -3.0f});
    sprite->sprite = texture;
    sprite->size = {0.5f, 0.5f};
    sprite->color = {1, 1, 1, 0.5f};

    GlesRenderDevice& gl = app->renderer();
    ASSERT_TRUE(gl.keptScene());
    // Each step changes the world, draws a frame and says whether the layer was drawn anew and
    // whether the frame was drawn over it; the frame must look like the whole scene drawn at once.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool layerDrawn;
        bool overLayer;
    };
    // The steps form one story: each relies on the layer and positions left by those before it, so
    // they cannot be reordered or run alone. An object that starts moving costs one new layer
    // without it, and then rides on the copy until it has rested for two frames. A box switched
    // back on is likewise drawn over the copy at first.
    const Step steps[] = {
        {"a new scene is drawn whole", [] {}, false, false},
        {"still: the layer is drawn", [] {}, true, true},
        {"still: the layer is copied", [] {}, false, true},
        {"the piece moves: the layer is drawn without it",
         [&] {
             piece->setPosition({-1.0f, -1.0f, -1.0f});
         },
         true, true},
        {"it moves on, drawn on the copy",
         [&] {
             piece->setPosition({0.0f, -0.8f, -1.0f});
         },
         false, true},
        {"it moves on again",
         [&] {
             piece->setPosition({1.0f, -0.6f, -1.0f});
         },
         false, true},
        {"at rest for a frame", [] {}, false, true},
        {"at rest for two: it goes into the layer", [] {}, true, true},
        {"it rests in the layer", [] {}, false, true},
        {"a box of the layer recoloured",
         [&] {
             block.setColor("_Color", {1, 0, 0, 1});
             board[1]->setPropertyBlock(block);
         },
         true, true},
        {"a box of the layer gone", [&] { board[2]->setEnabled(false); }, true, true},
        {"a box back", [&] { board[2]->setEnabled(true); }, false, true},
        {"the sprite moves: the layer stays",
         [&] {
             // See-through things and sprites are not part of the layer, so moving one leaves the
             // layer as it is.
             sprite->object().setPosition({1.0f, -1.0f, -3.0f});
         },
         false, true},
        {"the camera moves: drawn whole",
         [&] {
             // A new view changes every pixel of the layer, so the frame is drawn whole, and the
             // layer is built again once the camera has stood still for a frame.
             cam->setPosition({0.3f, 0, -10});
         },
         false, false},
        {"the camera still again", [] {}, true, true},
        {"and the light changed",
         [&] {
             world.find("Light")->setEulerAngles({40, 10, 0});
         },
         false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The counters run on through the whole test, so each step looks at the difference. The
        // copy is taken after the change and before the frame, and is compared before the
        // reference frame below is drawn.
        const GlesRenderDevice::Stats before = gl.stats();
        frame();
        EXPECT_EQ(gl.stats().layerDraws - before.layerDraws, step.layerDrawn ? 1 : 0);
        EXPECT_EQ(gl.stats().layerCopies - before.layerCopies, step.overLayer ? 1 : 0);
        const Image drawn = app->capture();
        // The same world is drawn at once without the layer and must match exactly. The setting
        // goes back on before the next step, and the table expects the layer to outlive this
        // detour: the third step copies what the second one drew.
        gl.setKeptScene(false);
        app->frame(0.0);
        gl.setKeptScene(true);
        EXPECT_EQ(largestDifference(drawn, app->capture()), 0);
    }
    // Where the piece stands, it is seen over the board: orange, not the board's green.
    const glm::vec3 at = cam->getComponent<Camera>()->worldToScreenPoint(piece->position());
    const glm::ivec4 seen = pixelAt(app->capture(), static_cast<int>(at.x), static_cast<int>(at.y));
    // The piece's red is far above its green, while the boxes of the board have more green than
    // red, save the one recoloured, which stands further left. A board box drawn over the piece
    // would thus fail by a wide margin.
    EXPECT_GT(seen.x, seen.y + 60);
}

TEST_F(DesktopAppTest, FrameTimesAreKeptAndF3ShowsThemAsAGraph) {
    frames(3);
    EXPECT_EQ(app->frameTimes().count(), 3u);
    EXPECT_GT(app->firstFrameMs(), 0.0);
    // The graph is recognised in the frame really handed to the renderer, by a top layer with the
    // highest possible sorting order, which puts it above any other overlay. The app's own flag is
    // checked separately below.
    auto graphShown = [&] {
        const auto& layers = app->renderer().lastFrame().overlay;
        return !layers.empty() && layers.back().sortingOrder == std::numeric_limits<int>::max();
    };
    EXPECT_FALSE(graphShown());
    // The same key switches the graph on and then off again. One frame is enough for each press,
    // so the key must be handled before that frame's overlay is put together.
    for (bool shown : {true, false}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F3;
        SDL_PushEvent(&e);
        frame();
        EXPECT_EQ(app->frameGraphShown(), shown);
        EXPECT_EQ(graphShown(), shown);
        if (shown)
            shoot("quillory-frame-graph");
    }
}

}  // namespace
}  // namespace engine::testing
