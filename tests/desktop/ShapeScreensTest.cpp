// Every screen drawn for real on the five phone and tablet shapes: the window opens at each shape,
// the game is walked through all its screens (ScreenTour) and each is kept as a screenshot
// ("quillory-shape-<shape>-<screen>.png", into QUILLORY_SCREENSHOT_DIR or the temporary folder) and
// checked for the layout facts of ScreenLayout.h as laid out on that window.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "DesktopFixture.h"
#include "GameWindowFixture.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/support/ScreenLayout.h"

namespace Quillory {
namespace {

struct WindowShape {
    const char* name;
    int width, height;
};

constexpr std::array<WindowShape, 5> kWindows = {
    {{"9x16", 540, 960}, {"9x19_5", 444, 962}, {"9x20", 432, 960}, {"3x4", 768, 1024}, {"10x16", 600, 960}}};

class ShapeScreensTest : public testing::GameWindowFixture,
                         public ::testing::WithParamInterface<WindowShape> {
  protected:
    engine::DesktopOptions Options() const override {
        engine::DesktopOptions options = DesktopFixture::Options();
        options.width = GetParam().width;
        options.height = GetParam().height;
        return options;
    }
    PlayerData StartRecord() const override {
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 12;
        d.TotalCoins = 98765;
        for (int level = 1; level < 12; ++level)
            d.ListStarData.push_back({level, 1 + level % 3});
        return d;
    }
};

TEST_P(ShapeScreensTest, EveryScreenIsDrawnAndFitsTheWindow) {
    const WindowShape shape = GetParam();
    testing::ScreenTour tour;
    tour.step = [this](double seconds) { frames(std::max(1, static_cast<int>(seconds * 60.0))); };
    tour.stop = [&](const std::string& name, bool playing) {
        shoot(std::string("quillory-shape-") + shape.name + "-" + name);
        for (const std::string& fault : testing::LayoutFaults(world, name, playing))
            ADD_FAILURE() << shape.name << " " << fault;
    };
    tour.run(world);
}

INSTANTIATE_TEST_SUITE_P(Windows, ShapeScreensTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowShape>& param) {
                             return std::string("Shape") + param.param.name;
                         });

}  // namespace
}  // namespace Quillory
