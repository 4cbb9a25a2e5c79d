// Every shipped level, on the common phone and tablet screens, shows whole between the in-game
// view's panels: the real play scene and the real in-game view are built for a level on a
// headless screen of that size, and every tile's corners, every door frame's corners and the
// pictures a block can carry are projected through the play camera and checked against the panels'
// rectangles as the view lays them out. Every door's colour and arrows read past the pieces
// standing before it (DoorSightFaults).
//
// The camera follows the board's size and the screen's shape, the panels the screen alone, and each
// of those points stands where its cell, block or door puts it on a board of that size. So the levels
// built here are a cover of the shipped ones: per board size, levels are taken (the one adding the
// most, the lowest number first) until every tile, block and door position met on a level of that
// size is on one of them, and every door position a block stands on. Every point a shipped level
// puts on the screen, and every door a block may hide, is then checked, with a few levels per board
// size instead of all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiRect.h"
#include "game/authoring/ShippedLevelBands.h"
#include "game/board/GridManager.h"
#include "game/board/LevelJson.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/progress/SoundManager.h"
#include "game/scenes/PlayScene.h"
#include "game/support/ScreenLayout.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewManager.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;
};

// 540 x 960 portrait, and 9:16, 9:19.5, 9:20 phones and a 3:4 tablet at their native sizes.
constexpr std::array<ScreenCase, 5> kScreens = {{{"Portrait540x960", 540, 960},
                                                 {"Phone9x16", 1080, 1920},
                                                 {"Phone9x19_5", 1080, 2340},
                                                 {"Phone9x20", 1080, 2400},
                                                 {"Tablet3x4", 1536, 2048}}};

// What puts a point on the screen: a tile on the cell, a block on it, a door at it; and a door
// with a block standing on its cell, which is what could hide the door.
enum class Mark { Tile, Block, Door, CoveredDoor };
using Feature = std::tuple<Mark, int, int>;

std::set<Feature> FeaturesOf(const LevelData& level) {
    std::set<Feature> features;
    if (const GridData* grid = level.GridData())
        for (int y = 0; y < grid->height; ++y)
            for (int x = 0; x < grid->width; ++x)
                if (grid->IsEnabled(x, y))
                    features.insert({Mark::Tile, x, y});
    for (const BlockData& block : level.blocks)
        for (CellCoord c : block.positions)
            features.insert({Mark::Block, c.x, c.y});
    for (const DoorData& door : level.doors) {
        features.insert({Mark::Door, door.position.x, door.position.y});
        if (features.count({Mark::Block, door.position.x, door.position.y}))
            features.insert({Mark::CoveredDoor, door.position.x, door.position.y});
    }
    return features;
}

// The cover described at the top, in level order. Every shipped level must load.
std::vector<int> FramingCover(std::vector<std::string>& unreadable) {
    const engine::Resources& packaged = testing::PackagedResources();
    std::map<std::pair<int, int>, std::vector<std::pair<int, std::set<Feature>>>> bySize;
    for (int n = 1; n <= testing::ShippedLevelCount(); ++n) {
        const auto level = LevelJson::Load(packaged, n);
        if (!level) {
            unreadable.push_back(ShippedLevels::ResourceName(n));
            continue;
        }
        bySize[{level->GetGridWidth(), level->GetGridHeight()}].emplace_back(n, FeaturesOf(*level));
    }
    std::vector<int> cover;
    for (auto& [size, levels] : bySize) {
        std::set<Feature> left;
        for (const auto& [n, features] : levels)
            left.insert(features.begin(), features.end());
        while (!left.empty()) {
            std::size_t bestGain = 0;
            const std::pair<int, std::set<Feature>>* best = nullptr;
            for (const auto& entry : levels) {
                const std::size_t gain =
                    static_cast<std::size_t>(std::count_if(entry.second.begin(), entry.second.end(),
                                                           [&](const Feature& f) { return left.count(f); }));
                if (gain > bestGain)
                    bestGain = gain, best = &entry;
            }
            for (const Feature& f : best->second)
                left.erase(f);
            cover.push_back(best->first);
        }
    }
    std::sort(cover.begin(), cover.end());
    return cover;
}

class BoardFramingTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(BoardFramingTest, EveryShippedLevelShowsWholeBetweenTheHudPanels) {
    const ScreenCase screen = GetParam();
    std::vector<std::string> unreadable;
    const std::vector<int> cover = FramingCover(unreadable);
    EXPECT_EQ(unreadable, std::vector<std::string>{});
    ASSERT_FALSE(cover.empty());
    RecordProperty("levelsBuilt", static_cast<int>(cover.size()));
    for (const int n : cover) {
        SCOPED_TRACE(fmt::format("Level {} on {} x {}", n, screen.width, screen.height));
        engine::testing::SteppedWorld world;  // reads the packaged resources
        engine::Screen& s = world->services().get<engine::Screen>();
        s.width = screen.width;
        s.height = screen.height;
        InputManager::Reset();
        PlayerDataHandler::SetStore(nullptr);
        PlayerDataHandler::ResetCaches();
        engine::Object* services = world->createObject("Services");
        services->addComponent<SoundManager>();
        services->addComponent<CoinManager>();
        PlayerDataHandler::CreateFirstRunDataIfMissing();
        PlayerDataHandler::UpdateTargetLevel(n);
        PlayerDataHandler::UpdateWatchedTutorial();
        auto* views = world->createObject("ViewManager")->addComponent<ViewManager>();
        views->createEventDispatcher = false;
        IngameManager* play = PlayScene::build(world.world());
        play->onShowView = [views](IngameManager::ViewRequest v) {
            views->OnShowView(static_cast<ViewType>(v));
        };
        world.seconds(0.8);  // the top bar has slid in
        ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing);
        auto* hud = dynamic_cast<IngameViewController*>(views->IngameViewController());
        ASSERT_NE(hud, nullptr);
        std::vector<std::pair<std::string, glm::vec4>> panels;
        for (const char* name : {"TopPanel", "StarPanel", "BoostButtons"}) {
            const engine::Object* panel = hud->object().find(name);
            ASSERT_NE(panel, nullptr) << name;
            panels.emplace_back(name, engine::ui::UiRect::frameOf(*panel).screenBounds());
        }
        const engine::Camera* camera = engine::Camera::main(world.world());
        ASSERT_NE(camera, nullptr);
        const GridManager* grid = GridManager::Instance();
        ASSERT_NE(grid, nullptr);
        const std::vector<testing::BoardMark> marks = testing::BoardMarks(*grid);
        ASSERT_FALSE(marks.empty());
        int faults = 0;
        for (const testing::BoardMark& mark : marks) {
            const glm::vec3 p = camera->worldToScreenPoint(mark.at);
            std::string fault;
            if (p.z <= 0.0f || p.x < 0.0f || p.x > static_cast<float>(screen.width) || p.y < 0.0f ||
                p.y > static_cast<float>(screen.height))
                fault = "off the screen";
            for (const auto& [name, r] : panels)
                if (p.x > r.x && p.x < r.z && p.y > r.y && p.y < r.w)
                    fault = "under the " + name;
            if (!fault.empty() && ++faults <= 3)
                ADD_FAILURE() << mark.what << " is " << fault << " at (" << p.x << ", " << p.y << ")";
        }
        // Every door's colour and arrows read past the pieces standing before it.
        for (const std::string& fault : testing::DoorSightFaults(*grid, *camera))
            ADD_FAILURE() << fault;
        InputManager::Reset();
        PlayerDataHandler::ResetCaches();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, BoardFramingTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace Quillory
