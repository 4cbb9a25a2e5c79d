#pragma once
// A world with the desktop platform open on a real (usually virtual, Xvfb) display. Tests skip
// when no display can be opened at all, so the suite still runs where there is none; in CI (the
// CI variable set), which always runs them under Xvfb, a missing display fails them instead.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/DesktopApp.h"
#include "engine/core/World.h"
#include "online/application/bootstrap/OnlineImports.h"

namespace engine::testing {

class DesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The game's online start-up runs without a game server here: empty settings make it
        // complete at once, offline, as a build without online settings does. Tests of the online
        // start-up put the settings they need in the world's imports.
        world.services().get<online::OnlineImports>().config = online::GoogleSdkLocalConfig{};
        app = std::make_unique<DesktopApp>(world);
        std::string error;
        if (!app->open(Options(), error)) {
            if (InCi())
                FAIL() << "no display for the desktop tests in CI: " << error;
            GTEST_SKIP() << "no display for the desktop tests: " << error;
        }
    }
    // The window a test opens: 540 x 960 portrait unless a fixture asks for another.
    virtual DesktopOptions Options() const {
        DesktopOptions options;
        options.vsync = false;
        return options;
    }
    // Whether the derived fixtures' set-up should stop here (skipped, or failed in CI).
    bool NoDisplay() const { return IsSkipped() || HasFatalFailure(); }
    static bool InCi() {
        const char* ci = std::getenv("CI");
        return ci && *ci;
    }
    void TearDown() override { app.reset(); }

    void frame() { app->frame(1.0 / 60.0); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }

    // Where screenshots go: $QUILLORY_SCREENSHOT_DIR, else the temporary folder.
    static std::filesystem::path screenshotFolder() {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    }
    // Draws one more frame and keeps it as `name`.png; returns its pixels.
    Image shoot(const std::string& name) {
        const std::filesystem::path folder = screenshotFolder();
        std::filesystem::create_directories(folder);
        app->requestScreenshot(folder / (name + ".png"));
        frame();
        EXPECT_FALSE(app->lastScreenshot().empty()) << name;
        return app->capture();
    }
    // The colour at a fraction of the width and of the height counted from the top.
    static glm::ivec3 pixel(const Image& img, float fx, float fyFromTop) {
        const int x = static_cast<int>(fx * static_cast<float>(img.width - 1));
        const int y = static_cast<int>(fyFromTop * static_cast<float>(img.height - 1));
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }

    // The largest difference of one channel between two pictures of the same size (256 when the
    // sizes differ).
    static int largestDifference(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
            return 256;
        int most = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i)
            most = std::max(most, std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i])));
        return most;
    }

    World world;
    std::unique_ptr<DesktopApp> app;
};

// Queues a left-button press (SDL_MOUSEBUTTONDOWN) or release at a window point, as the mouse
// sends it; the next frame's events take it in.
inline void PushMouseButton(Uint32 type, glm::ivec2 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = at.x;
    e.button.y = at.y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

}  // namespace engine::testing
