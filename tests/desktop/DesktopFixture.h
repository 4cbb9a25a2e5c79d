#pragma once
// A world with the desktop platform open on a real (usually virtual, Xvfb) display. Tests skip
// when no display can be opened at all, so the suite still runs where there is none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/DesktopApp.h"
#include "engine/core/World.h"

namespace engine::testing {

class DesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        app = std::make_unique<DesktopApp>(world);
        std::string error;
        DesktopOptions options;
        options.vsync = false;
        if (!app->open(options, error))
            GTEST_SKIP() << "no display for the desktop tests: " << error;
    }
    void TearDown() override { app.reset(); }

    void frame() { app->frame(1.0 / 60.0); }

    World world;
    std::unique_ptr<DesktopApp> app;
};

}  // namespace engine::testing
