// Every screen of the game on the common phone and tablet shapes, laid out headless: the home view,
// settings, gift code, store with its payment overlay and messages, sign-in with its terms pop-up,
// the loading card, the level map and its confirm panel, and the play screen of shipped levels
// with the tutorial, every tool prompt, the revive offer and the end-game view. The facts checked
// are those of ScreenLayout.h, from the rectangles the toolkit lays out.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/render/Screen.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameFixture.h"
#include "game/support/ScreenLayout.h"

namespace Quillory {
namespace {

struct Shape {
    const char* name;
    int width, height;
};

constexpr std::array<Shape, 5> kShapes = {{{"Phone9x16", 1080, 1920},
                                           {"Phone9x19_5", 1080, 2340},
                                           {"Phone9x20", 1080, 2400},
                                           {"Tablet3x4", 1536, 2048},
                                           {"Tablet10x16", 1600, 2560}}};

class ScreenLayoutTest : public testing::GameFixture, public ::testing::WithParamInterface<Shape> {};

TEST_P(ScreenLayoutTest, EveryScreenFitsTheShape) {
    const Shape shape = GetParam();
    engine::Screen& screen = sw->services().get<engine::Screen>();
    screen.width = shape.width;
    screen.height = shape.height;
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    // At level 7 the next dot (8) is the one to keep in sight on the map; the tour still plays the
    // last level, whose tools are shown locked.
    record.CurrentLevel = 7;
    record.TotalCoins = 98765;
    for (int level = 1; level < 7; ++level)
        record.ListStarData.push_back({level, 1 + level % 3});
    storeRecord(record);
    start();

    int stops = 0;
    testing::ScreenTour tour;
    tour.step = [this](double seconds) { sw.seconds(seconds); };
    tour.stop = [&](const std::string& name, bool playing) {
        ++stops;
        for (const std::string& fault : testing::LayoutFaults(world(), name, playing))
            ADD_FAILURE() << shape.name << " " << fault;
    };
    tour.run(world());
    EXPECT_GT(stops, 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenLayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace Quillory
