// The player's path in the real window on the shipped screen shapes: the first level as a new player
// plays it (Play pressed on home, the level's dot tapped on the map and Start on its panel, each
// piece pressed where its top is drawn and dragged under the finger to its door, the level won), and
// the map swiped from the last level back to the first and a level opened with a tap, also on a map of
// a thousand levels. Every press is
// an SDL event at a point computed from what is drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "DesktopFixture.h"
#include "GameWindowFixture.h"
#include "PlayerInput.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/art/BoardModels.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/LoadingManager.h"
#include "game/scenes/MapManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/LevelViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

struct Shape {
    const char* name;
    int width, height;
};

class PlayerPathTest : public testing::GameWindowFixture, public ::testing::WithParamInterface<Shape> {
  protected:
    engine::DesktopOptions Options() const override {
        engine::DesktopOptions options = DesktopFixture::Options();
        options.width = GetParam().width;
        options.height = GetParam().height;
        return options;
    }
    void SetUp() override {
        GameWindowFixture::SetUp();
        if (NoDisplay())
            return;
        player = std::make_unique<engine::testing::PlayerInput>(*app, world);
    }
    void TearDown() override {
        player.reset();
        GameWindowFixture::TearDown();
    }

    static GridManager* Grid() { return GridManager::Instance(); }
    static PieceController* PieceOn(CellCoord c) {
        CellData* cell = Grid() ? Grid()->GetCellAt(c) : nullptr;
        return cell ? cell->occupyingPiece.get() : nullptr;
    }
    // The middle of a piece's drawn top: the mean of its blocks' top centres, in window units.
    glm::vec2 DrawnTopOf(const PieceController& piece) const {
        glm::vec3 sum{0.0f};
        for (const BlockController* block : piece.BlockViews())
            sum += block->object().position() + glm::vec3(0.0f, BoardModels::blockTop, 0.0f);
        return player->windowPointOf(sum / static_cast<float>(piece.BlockViews().size()));
    }
    // Where a point of the held piece's top over a cell is drawn.
    glm::vec2 HeldTopOver(const PieceController& piece, glm::vec3 cellCentre) const {
        cellCentre.y = piece.HeldTopHeight();
        return player->windowPointOf(cellCentre);
    }

    bool MapSettled() const {
        MapManager* map = MapManager::Instance();
        return map && !map->dragging && std::abs(map->StripZ() - map->targetZ) < 1e-3f;
    }
    // Home's Play, then the map's scene with its view, settled.
    void OpenMapFromHome() {
        ASSERT_TRUE(player->until([] {
            return ViewManager::Instance() &&
                   ViewManager::Instance()->ActiveViewType() == ViewType::HOME_VIEW;
        }));
        player->frames(40);
        engine::Object* play = ViewManager::Instance()->HomeViewController()->object().find("PlayButton");
        ASSERT_NE(play, nullptr);
        player->tap(*play);
        ASSERT_TRUE(player->until([this] {
            return world.scenes().activeScene() == GameSetup::LevelScene && MapManager::Instance() &&
                   ViewManager::Instance()->ActiveViewType() == ViewType::LEVEL_VIEW;
        })) << "Play did not open the map";
        player->frames(20);
        ASSERT_TRUE(player->until([this] { return MapSettled(); }));
    }
    // A tap on a level's dot where it is drawn, then Start on the panel it opens.
    void StartLevelOnTheMap(int level) {
        MapManager* map = MapManager::Instance();
        LevelItemController* dot = map->levelItems[static_cast<std::size_t>(level - 1)].get();
        player->tap(player->windowPointOf(dot->object().position()));
        LevelViewController* view = ViewManager::Instance()->LevelViewController();
        ASSERT_TRUE(view->confirmPanel()->activeInHierarchy()) << "the tap on the dot opened nothing";
        ASSERT_EQ(view->targetLevel, level);
        player->frames(30);
        engine::Object* start = view->object().find("ConfirmPanel/Card/StartButton");
        ASSERT_NE(start, nullptr);
        player->tap(*start);
    }

    std::unique_ptr<engine::testing::PlayerInput> player;
};

TEST_P(PlayerPathTest, LevelOneIsWonThroughPressesWhereThePiecesAreDrawn) {
    OpenMapFromHome();
    StartLevelOnTheMap(1);
    // The first play shows the tutorial: its hand is tapped where it points, twice.
    ASSERT_TRUE(player->until([] {
        return ViewManager::Instance()->ActiveViewType() == ViewType::INGAME_VIEW &&
               IngameManager::Instance();
    }));
    player->frames(40);
    auto* ingame = dynamic_cast<IngameViewController*>(ViewManager::Instance()->IngameViewController());
    ASSERT_NE(ingame, nullptr);
    TutorialPanelController* tutorial = ingame->TutorialPanel();
    ASSERT_NE(tutorial, nullptr);
    for (int i = 0; i < 2 && tutorial->object().activeInHierarchy(); ++i) {
        engine::Object* hand = tutorial->object().find("Hand");
        ASSERT_NE(hand, nullptr);
        player->tap(*hand);
        player->frames(30);
    }
    EXPECT_FALSE(tutorial->object().activeInHierarchy()) << "two taps did not end the tutorial";
    ASSERT_TRUE(player->until([] {
        return IngameManager::Instance() &&
               IngameManager::Instance()->IngameState() == IngameState::Ingame_Playing &&
               !IngameManager::Instance()->stopControl;
    })) << "Play never started level 1";
    ASSERT_EQ(IngameManager::Instance()->CurrentLevel(), 1);
    player->frames(30);

    // The red domino: pressed on the joint of its two blocks (the middle of its drawn top), carried
    // one cell left, where its door takes it.
    struct Carry {
        CellCoord from;  // one of the piece's cells
        CellCoord step;  // the way to its door
        CellCoord onto;  // the cell its first block reaches
    };
    const Carry carries[] = {{{1, 3}, {-1, 0}, {0, 3}}, {{1, 1}, {1, 0}, {2, 1}}};
    // Anywhere on a piece's visible top picks it: near every corner of every block's top.
    for (const Carry& c : carries) {
        PieceController* piece = PieceOn(c.from);
        ASSERT_NE(piece, nullptr);
        for (const BlockController* block : piece->BlockViews())
            for (glm::vec2 corner : {glm::vec2(-0.4f, -0.4f), glm::vec2(0.4f, -0.4f), glm::vec2(-0.4f, 0.4f),
                                     glm::vec2(0.4f, 0.4f)}) {
                const glm::vec3 top =
                    block->object().position() + glm::vec3(corner.x, BoardModels::blockTop, corner.y);
                const glm::vec2 at = player->windowPointOf(top);
                player->moveTo(at);
                player->press(at);
                player->frames(2);
                EXPECT_NE(PieceOn(block->GridPos()), piece)
                    << "a press at (" << at.x << ", " << at.y << ") on the top of the block on ("
                    << block->GridPos().x << ", " << block->GridPos().y << ") did not pick its piece";
                player->release(at);
                player->frames(8);
                ASSERT_EQ(PieceOn(block->GridPos()), piece) << "a press in place moved the piece";
            }
    }
    for (const Carry& c : carries) {
        PieceController* piece = PieceOn(c.from);
        ASSERT_NE(piece, nullptr) << "no piece on (" << c.from.x << ", " << c.from.y << ")";
        const CellCoord first = piece->CurrentGridPositions().front();
        const glm::vec2 press = DrawnTopOf(*piece);
        player->moveTo(press);
        player->press(press);
        player->frames(3);
        ASSERT_NE(PieceOn(c.from), piece) << "the press did not pick the piece up (its cells stay taken)";
        // The finger travels one cell on the picture of the held piece's top: the piece is there.
        const glm::vec3 grabbed = Grid()->GridToWorldPosition(first);
        const glm::vec3 stepped = Grid()->GridToWorldPosition({first.x + c.step.x, first.y + c.step.y});
        const glm::vec2 offset = press - HeldTopOver(*piece, grabbed);
        const glm::vec2 target = HeldTopOver(*piece, stepped) + offset;
        for (int k = 1; k <= 8; ++k) {
            player->moveTo(press + (target - press) * (static_cast<float>(k) / 8.0f));
            player->frames(1);
        }
        player->frames(3);
        EXPECT_EQ(piece->CurrentGridPositions().front(), (CellCoord{first.x + c.step.x, first.y + c.step.y}))
            << "the piece did not follow the finger";
        player->release(target);
        player->frames(2);
        player->seconds(2.0);
        EXPECT_FALSE(piece->object().activeInHierarchy() && PieceOn(c.onto) == piece)
            << "the piece stayed on the board instead of leaving through its door";
    }
    ASSERT_TRUE(player->until(
        [] { return IngameManager::Instance()->IngameState() == IngameState::Ingame_CompleteLevel; }, 300))
        << "level 1 was not won";
    ASSERT_TRUE(player->until(
        [] { return ViewManager::Instance()->ActiveViewType() == ViewType::ENDGAME_VIEW; }, 300));
    player->frames(60);
    shoot(std::string("quillory-level-1-won-") + GetParam().name);
    EXPECT_GE(PlayerDataHandler::GetStar(1), 1);
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 2);
}

// Level 100 reached: the map opens there; a few quick swipes up the screen bring level 1 to the
// middle, a slow drag moves the strip as far as the finger goes, and a tap on level 1's dot opens it.
TEST_P(PlayerPathTest, TheMapIsSweptFromTheLastLevelToTheFirstAndATapOpensALevel) {
    PlayerData d = PlayerDataHandler::LoadData();
    d.CurrentLevel = 100;
    d.TargetLevel = 100;
    d.WatchedTutorial = true;
    PlayerDataHandler::SaveData(d);
    OpenMapFromHome();
    MapManager* map = MapManager::Instance();
    ASSERT_EQ(map->currentItem->Level(), 100);
    const glm::ivec2 size = player->windowSize();
    const float x = static_cast<float>(size.x) * 0.2f;  // over the strip and the sky beside it
    const glm::vec2 top{x, static_cast<float>(size.y) * 0.25f};
    const glm::vec2 bottom{x, static_cast<float>(size.y) * 0.8f};

    // A slow drag up: the ground under the finger stays under it.
    const float before = map->StripZ();
    player->moveTo(bottom);
    player->press(bottom);
    player->frames(2);
    for (int k = 1; k <= 20; ++k) {
        player->moveTo(bottom + (top - bottom) * (static_cast<float>(k) / 20.0f));
        player->frames(1);
    }
    player->frames(3);
    engine::Camera* camera = engine::Camera::main(world);
    auto groundZ = [&](glm::vec2 at) {
        const engine::Ray ray = camera->screenPointToRay(player->pixelsFromWindow(at));
        return ray.at(*engine::Plane{{0, 1, 0}, {0, 0, 0}}.intersect(ray)).z;
    };
    EXPECT_NEAR(map->StripZ() - before, groundZ(top) - groundZ(bottom), 0.05f)
        << "the strip did not move as far as the finger";
    player->release(top);
    ASSERT_TRUE(player->until([this] { return MapSettled(); }));
    EXPECT_FALSE(ViewManager::Instance()->LevelViewController()->confirmPanel()->activeInHierarchy())
        << "a drag opened a level";

    int swipes = 0;
    while (swipes < 5 && map->StripZ() < map->upperLimit - 0.01f) {
        player->fling(bottom, top);
        ++swipes;
        ASSERT_TRUE(player->until([this] { return MapSettled(); }));
    }
    EXPECT_NEAR(map->StripZ(), map->upperLimit, 0.01f) << "five swipes did not reach level 1";
    EXPECT_LE(swipes, 5);
    EXPECT_FALSE(ViewManager::Instance()->LevelViewController()->confirmPanel()->activeInHierarchy());
    StartLevelOnTheMap(1);
    ASSERT_TRUE(player->until([] { return IngameManager::Instance() != nullptr; }));
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 1);
}

// A thousand levels reached: the map opens on the last dot with the calm track playing, and a handful of
// quick swipes up the screen, each while the strip still glides from the one before, carry it back to level
// 1, whose dot a tap then opens. Levels past the packaged ones are added as resources, as a release adds
// files.
TEST_P(PlayerPathTest, AThousandLevelMapIsFlungFromTheLastDotToTheFirstInAHandfulOfSwipes) {
    constexpr int kLevels = 1000;
    for (int n = ShippedLevels::Count(world.resources()) + 1; n <= kLevels; ++n)
        world.resources().addOverride(ShippedLevels::ResourceName(n), "{}");
    PlayerData d = PlayerDataHandler::LoadData();
    d.CurrentLevel = kLevels;
    d.TargetLevel = kLevels;
    d.WatchedTutorial = true;
    PlayerDataHandler::SaveData(d);
    OpenMapFromHome();
    MapManager* map = MapManager::Instance();
    ASSERT_EQ(map->levelItems.size(), static_cast<std::size_t>(kLevels));
    ASSERT_EQ(map->currentItem->Level(), kLevels);
    ASSERT_NEAR(map->StripZ(), map->lowerLimit, 0.01f);
    const engine::AudioDevice& audio = world.services().get<engine::AudioDevice>();
    EXPECT_EQ(audio.musicClip(), engine::AudioClip{"Audio/musicCalm"}) << "the map plays the calm track";
    EXPECT_TRUE(audio.musicPlaying());
    shoot(std::string("quillory-map-1000-") + GetParam().name);
    const glm::ivec2 size = player->windowSize();
    const float x = static_cast<float>(size.x) * 0.2f;  // over the strip and the sky beside it
    const glm::vec2 top{x, static_cast<float>(size.y) * 0.3f};
    const glm::vec2 bottom{x, static_cast<float>(size.y) * 0.75f};

    int swipes = 0;
    while (swipes < 10 && map->targetZ < map->upperLimit - 0.01f) {
        player->fling(bottom, top);
        player->frames(4);  // the finger goes back down while the strip glides on
        ++swipes;
    }
    EXPECT_LE(swipes, 5) << "more than a handful of swipes to reach level 1";
    ASSERT_TRUE(player->until([this] { return MapSettled(); }));
    EXPECT_NEAR(map->StripZ(), map->upperLimit, 0.01f) << "the swipes did not reach level 1";
    EXPECT_FALSE(ViewManager::Instance()->LevelViewController()->confirmPanel()->activeInHierarchy());
    StartLevelOnTheMap(1);
    ASSERT_TRUE(player->until([] { return IngameManager::Instance() != nullptr; }));
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 1);
}

// `quillory --level 5`: level 5 opens playable and stays on screen; the start-up that completes
// meanwhile brings up nothing over it, and a press on a piece picks it up.
TEST_P(PlayerPathTest, TheLevelFlagOpensThatLevelPlayable) {
    PlayerDataHandler::UpdateWatchedTutorial();
    GameSetup::InstallAtLevel(world, 5);
    ASSERT_TRUE(player->until([] {
        return IngameManager::Instance() &&
               IngameManager::Instance()->IngameState() == IngameState::Ingame_Playing &&
               !IngameManager::Instance()->stopControl;
    })) << "level 5 never became playable";
    EXPECT_EQ(IngameManager::Instance()->CurrentLevel(), 5);
    player->seconds(3.0);
    EXPECT_EQ(world.scenes().activeScene(), GameSetup::IngameScene);
    EXPECT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::INGAME_VIEW);
    EXPECT_FALSE(ViewManager::Instance()->HomeViewController()->object().activeInHierarchy())
        << "the home view came up over the level";
    PieceController* piece = nullptr;
    for (PieceController* p : Grid()->activePieces)
        if (p && !p->IsLocked())
            piece = p;
    ASSERT_NE(piece, nullptr);
    const CellCoord cell = piece->CurrentGridPositions().front();
    const glm::vec2 at = DrawnTopOf(*piece);
    player->moveTo(at);
    player->press(at);
    player->frames(2);
    EXPECT_NE(PieceOn(cell), piece) << "the press did not pick the piece up";
    player->release(at);
    player->frames(4);
    shoot(std::string("quillory-level-flag-") + GetParam().name);
    EXPECT_EQ(IngameManager::Instance()->IngameState(), IngameState::Ingame_Playing);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerPathTest,
                         ::testing::Values(Shape{"9x16", 540, 960}, Shape{"9x20", 432, 960},
                                           Shape{"3x4", 768, 1024}),
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                             return std::string(shape.param.name);
                         });

}  // namespace
}  // namespace Quillory
