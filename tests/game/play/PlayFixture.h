#pragma once
// The real play scene on a stepped clock, headless, with the long-lived sound and coin managers, a
// scripted pointer, a stand-in for the in-game view and the level records of tests/fixtures/play:
//   Level_1, Level_2  copies of Level_5 (the map counts levels from 1)
//   Level_3  4 x 4, a red pair and a blue single, each one step from its door (the default tools)
//   Level_4  5 x 3, a red single decaying in 5 s and a blue single, each one step from its door
//   Level_5  3 x 3, one green single, a 10 s clock (the default tools)
//   Level_6  an unreadable record
//   Level_7  Level_3 on a 20 s clock
//   Level_8  Level_7 again, the last level there is
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/RecordingAudio.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/render/Camera.h"
#include "game/art/BoardModels.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IIngameView.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"
#include "game/scenes/PlayScene.h"
#include "support/SteppedWorld.h"

namespace Quillory::testing {

// Records what the play controller asks of the in-game view; the tool prompt is opened by a test.
class FakeIngameView : public IIngameView {
  public:
    int boostInits = 0;
    std::vector<bool> closes;
    bool promptShown = false;
    PowerUpType promptType = PowerUpType::Saw;
    float lastTime = -1.0f;
    int timeFeeds = 0;
    std::vector<std::pair<glm::vec3, std::int32_t>> bursts;

    void InitBoostButtons(const LevelData&) override { ++boostInits; }
    void CloseMessagePanel(bool updateBoost) override {
        promptShown = false;
        closes.push_back(updateBoost);
    }
    bool IsMessagePanelShown() const override { return promptShown; }
    PowerUpType MessagePanelPowerUpType() const override { return promptType; }
    void UpdateTime(float timeLeft) override {
        lastTime = timeLeft;
        ++timeFeeds;
    }
    void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) override {
        bursts.emplace_back(worldPos, amount);
    }
};

class PlayFixture : public ::testing::Test {
  protected:
    struct Shown {
        IngameManager::ViewRequest view;
        double time;
    };

    explicit PlayFixture(double frameTime = 1.0 / 60.0)
        : world(frameTime, engine::WorldConfig{std::string(QUILLORY_TEST_FIXTURE_DIR) + "/play"}) {}

    void SetUp() override {
        InputManager::Reset();
        PlayerDataHandler::SetStore(nullptr);
        PlayerDataHandler::ResetCaches();
        pointer = &static_cast<engine::ScriptedPointer&>(world->services().get<engine::PointerDevice>());
        audio = &static_cast<engine::RecordingAudio&>(world->services().get<engine::AudioDevice>());
        engine::Object* services = world->createObject("Services");
        services->addComponent<SoundManager>();
        coins = services->addComponent<CoinManager>();
        PlayerDataHandler::CreateFirstRunDataIfMissing();
        stateToken = IngameManager::IngameStateChanged.add([this](IngameState s) {
            states.push_back(s);
            stateTimes.push_back(world->time().time);
        });
    }
    void TearDown() override {
        IngameManager::IngameStateChanged.remove(stateToken);
        InputManager::Reset();
        PlayerDataHandler::ResetCaches();
    }

    // Builds the play scene for level n as the player's target level and runs its first frame.
    void StartLevel(int n, bool tutorialWatched = true) {
        PlayerDataHandler::UpdateTargetLevel(n);
        if (tutorialWatched)
            PlayerDataHandler::UpdateWatchedTutorial();
        play = PlayScene::build(world.world());
        Hook(play);
        world.frame();
    }
    // Builds the play scene with a test record in place of the player's level.
    void StartTestLevel(LevelData level, std::string name) {
        PlayerDataHandler::UpdateWatchedTutorial();
        play = PlayScene::build(world.world());
        play->testLevelData = std::move(level);
        play->testLevelName = std::move(name);
        Hook(play);
        world.frame();
    }
    void Hook(IngameManager* controller) {
        controller->SetIngameView(&view);
        controller->onShowView = [this](IngameManager::ViewRequest v) {
            shown.push_back({v, world->time().time});
        };
        controller->onLevelUnavailable = [this](const std::string& message) {
            unavailable.push_back(message);
        };
    }

    GridManager* Grid() const { return GridManager::Instance(); }
    PieceController* PieceAt(CellCoord c) const {
        CellData* cell = Grid()->GetCellAt(c);
        return cell ? cell->occupyingPiece.get() : nullptr;
    }
    // Where the middle of a resting block's top on that cell is drawn on the screen (the block stands
    // 0.25 above the floor).
    glm::vec2 ScreenOf(CellCoord c) {
        glm::vec3 p = Grid()->GridToWorldPosition(c);
        p.y += 0.25f + BoardModels::blockTop;
        const glm::vec3 s = engine::Camera::main(world.world())->worldToScreenPoint(p);
        return {s.x, s.y};
    }
    // Presses on the first cell, moves through the others a few frames each and lets go.
    void Drag(std::vector<CellCoord> cells) {
        pointer->press(ScreenOf(cells.front()));
        world.frames(2);
        for (std::size_t i = 1; i < cells.size(); ++i) {
            const glm::vec2 a = ScreenOf(cells[i - 1]), b = ScreenOf(cells[i]);
            for (int k = 1; k <= 4; ++k) {
                pointer->moveTo(a + (b - a) * (static_cast<float>(k) / 4.0f));
                world.frame();
            }
        }
        world.frames(2);
        pointer->release();
        world.frame();
    }
    void Tap(glm::vec2 at) {
        pointer->press(at);
        world.frames(2);
        pointer->release();
        world.frame();
    }
    int Played(const engine::AudioClip& clip) const {
        int n = 0;
        for (const auto& p : audio->played())
            n += p.clip == clip ? 1 : 0;
        return n;
    }
    std::vector<IngameManager::ViewRequest> ShownViews() const {
        std::vector<IngameManager::ViewRequest> out;
        for (const Shown& s : shown)
            out.push_back(s.view);
        return out;
    }

    engine::testing::SteppedWorld world;
    engine::ScriptedPointer* pointer = nullptr;
    engine::RecordingAudio* audio = nullptr;
    CoinManager* coins = nullptr;
    IngameManager* play = nullptr;
    FakeIngameView view;
    std::vector<Shown> shown;
    std::vector<std::string> unavailable;
    std::vector<IngameState> states;
    std::vector<double> stateTimes;  // game time of each state change
    engine::EventToken stateToken = 0;
};

}  // namespace Quillory::testing
