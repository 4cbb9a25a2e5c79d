/*
 * Checks how the play controller serves the board: colour lookup, the shared property block,
 * hosting, coin rewards and the end of the pieces. Board code reaches a controller in two ways,
 * through the static Instance() and through the host that BeginLevel() hands to the GridManager.
 * Both are cleared when the controller's object is destroyed, so the tests look at them before and
 * after that. The last test builds the controller from a JSON asset and expects malformed colour
 * tables to be refused.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Prefab.h"
#include "engine/render/MeshRenderer.h"
#include "game/board/BoardColors.h"
#include "game/board/BoardPaint.h"
#include "game/board/GridManager.h"
#include "game/play/IngameManager.h"
#include "game/play/PlayComponents.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kOtherRed{0.5f, 0.0f, 0.0f, 1.0f};

class IngameManagerTest : public ::testing::Test {
  protected:
    engine::testing::SteppedWorld world;
    // Declared after world because members are initialised in order and this one needs the world
    // to exist.
    IngameManager* play = world->createObject("Play")->addComponent<IngameManager>();
};

TEST_F(IngameManagerTest, ColourTableTakesTheFirstEntryAndFallsBackToTheFirst) {
    EXPECT_EQ(play->GetColor(PuzzleColor::Red), glm::vec4(1.0f));  // empty table
    // Green comes first so that the fallback differs from the red entry, and the second red must
    // stay hidden behind the first.
    play->puzzleColorConfigs = {
        {PuzzleColor::Green, kGreen}, {PuzzleColor::Red, kRed}, {PuzzleColor::Red, kOtherRed}};
    EXPECT_EQ(play->GetColor(PuzzleColor::Red), kRed);
    EXPECT_EQ(play->GetColor(PuzzleColor::Green), kGreen);
    EXPECT_EQ(play->GetColor(PuzzleColor::Gray), kGreen);
    EXPECT_EQ(play->GetColor(PuzzleColor::None), kGreen);
}

TEST_F(IngameManagerTest, BoardColoursReadTheNewestControllerWhileItLives) {
    play->puzzleColorConfigs = {{PuzzleColor::Red, kRed}};
    EXPECT_EQ(BoardColors::GetColor(PuzzleColor::Red), kRed);

    auto* newer = world->createObject("Play2")->addComponent<IngameManager>();
    newer->puzzleColorConfigs = {{PuzzleColor::Red, kOtherRed}};
    EXPECT_EQ(IngameManager::Instance(), newer);
    EXPECT_EQ(BoardColors::GetColor(PuzzleColor::Red), kOtherRed);
    // The older object is removed by the time this frame ends, so play dangles from here on and
    // must not be used.
    world.frame();
    EXPECT_EQ(world->find("Play"), nullptr);  // the older one's object is gone

    newer->object().destroy();
    // No frame is run first: destroy() itself clears the instance, and lookups then fall back to
    // white.
    EXPECT_EQ(IngameManager::Instance(), nullptr);
    EXPECT_EQ(BoardColors::GetColor(PuzzleColor::Red), glm::vec4(1.0f));
}

TEST_F(IngameManagerTest, RenderersAreColouredThroughTheOneSharedBlock) {
    play->puzzleColorConfigs = {{PuzzleColor::Red, kRed}, {PuzzleColor::Green, kGreen}};
    // The board reaches the shared block through the host its play controller handed it.
    auto* grid = world->createObject("Grid")->addComponent<GridManager>();
    play->gridManager = grid;
    play->testLevelData = LevelData{};
    play->BeginLevel();
    ASSERT_EQ(grid->Host(), play);
    auto* a = world->createObject("A")->addComponent<engine::MeshRenderer>();
    auto* b = world->createObject("B")->addComponent<engine::MeshRenderer>();
    BoardPaint::Apply(a, PuzzleColor::Red);
    BoardPaint::Apply(b, PuzzleColor::Green);
    EXPECT_EQ(a->color(), kRed);  // each renderer keeps its own copy
    EXPECT_EQ(b->color(), kGreen);
    EXPECT_EQ(&play->MPB(), &play->MPB());
    // The block holds whatever was written last, so a renderer must take its copy before the next
    // Apply().
    EXPECT_EQ(play->MPB().getColor("_Color"), kGreen);
    BoardPaint::Apply(nullptr, PuzzleColor::Red);  // ignored
}

TEST_F(IngameManagerTest, HostsTheBoardItBuildsUntilItGoes) {
    auto* grid = world->createObject("Grid")->addComponent<GridManager>();
    play->gridManager = grid;
    play->SetLevelData(LevelData{});
    EXPECT_EQ(GridManager::CurrentHost(), nullptr);  // not built yet: the board plays alone
    play->testLevelData = LevelData{};
    play->BeginLevel();
    EXPECT_EQ(GridManager::CurrentHost(), play);

    play->object().destroy();
    EXPECT_EQ(grid->Host(), nullptr);  // withdrawn, so no board object reaches a gone controller
}

TEST_F(IngameManagerTest, CoinRewardDrawsAFreshAmountInTheLevelRange) {
    EXPECT_EQ(play->CoinReward(), 0);  // no level yet
    LevelData level;
    level.minCoinReward = 3;
    level.maxCoinReward = 5;
    play->SetLevelData(level);
    std::set<int> seen;
    // With even odds, the chance that 200 draws miss one of three values is about 3 x (2/3)^200,
    // so the set shows that both ends are included.
    for (int i = 0; i < 200; ++i)
        seen.insert(play->CoinReward());
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST_F(IngameManagerTest, LastPieceTakesControlAndHandsOnTheOutcome) {
    int outcomes = 0;
    play->onAllPiecesFinished = [&] {
        // Without an argument the call only reads, and control must already be taken when the
        // listener runs.
        EXPECT_TRUE(play->StopControl());
        ++outcomes;
    };
    play->AllPiecesFinished();
    EXPECT_EQ(outcomes, 1);
    play->onAllPiecesFinished = nullptr;
    // Control is still held from the first call, so it is given back to let the last check prove
    // that the second call takes it.
    play->StopControl(false);
    play->AllPiecesFinished();  // without a listener it only takes control
    EXPECT_TRUE(play->StopControl());
}

TEST(IngameManagerAssetTest, SceneAssetsSetTheColourTable) {
    // The asset names its component type as a string, so the type has to be registered before
    // instantiate() runs.
    RegisterPlayComponents();
    engine::testing::SteppedWorld world;
    std::string error;
    auto node = [](nlohmann::ordered_json table) {
        return nlohmann::ordered_json{
            {"name", "Play"}, {"components", {{{"type", "IngameManager"}, {"puzzleColorConfigs", table}}}}};
    };
    // A colour may be given by name or by number: 0 gives Red, and Blue, being first, serves as
    // the fallback for Gray.
    engine::Object* made =
        engine::prefab::instantiate(world.world(),
                                    node({{{"puzzleColor", "Blue"}, {"color", {0, 0, 1, 1}}},
                                          {{"puzzleColor", 0}, {"color", {1, 0, 0, 1}}}}),
                                    nullptr, "Play.json", error);
    ASSERT_NE(made, nullptr) << error;
    auto* play = made->getComponent<IngameManager>();
    EXPECT_EQ(play->GetColor(PuzzleColor::Red), kRed);
    EXPECT_EQ(play->GetColor(PuzzleColor::Gray), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));

    // A string for the table, an unknown colour name and a colour of three numbers must each fail
    // and name the field.
    for (const auto& bad : {nlohmann::ordered_json("red"),
                            nlohmann::ordered_json{{{"puzzleColor", "Teal"}, {"color", {1, 0, 0, 1}}}},
                            nlohmann::ordered_json{{{"puzzleColor", "Red"}, {"color", {1, 0, 0}}}}}) {
        error.clear();
        EXPECT_EQ(engine::prefab::instantiate(world.world(), node(bad), nullptr, "Play.json", error),
                  nullptr);
        EXPECT_NE(error.find("puzzleColorConfigs"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace Quillory
