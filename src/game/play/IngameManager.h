#pragma once
// The level play controller of the play scene: one attempt at one level. At scene start it picks
// the level (a configured test record, else the player's target level), sets up the backdrop, the
// camera and the board and starts play 0.15 s later; every frame while the player has control it
// turns pointer input into picking up, dragging and dropping pieces and into tool taps (a press
// picks the piece whose drawn block the ray from the camera through the pointer meets first, and
// the held piece follows the pointer on the plane of its own raised top, so it stays under the
// finger whatever the board's size or the screen's shape); a routine
// runs the level clock and the star rating; it decides the outcome (revive offer, game over, level
// completed) with the views, music, sounds and stored progress that go with each.
//
// It is the single authority for whether the player may act (stopControl) and for the level's cup
// counters, and it holds the colour table and the one shared property block of the board views. It
// is the board's host (IBoardHost): it hands itself to its board before building it and withdraws
// when it goes.
//
// One per play scene, reached through Instance() (the newest replaces an older one, whose object is
// destroyed). Views are shown through onShowView (set by the scene; absent, nothing is shown); the
// in-game view registers itself through SetIngameView.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ParticleEmitter.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"
#include "game/board/LevelData.h"
#include "game/board/PieceController.h"
#include "game/board/PuzzleColorConfig.h"
#include "game/play/IngameState.h"
#include "game/progress/CameraParentController.h"

namespace Quillory {

class IIngameView;
class SoundManager;

class IngameManager : public engine::Singleton<IngameManager, engine::SingletonPolicy::Replace>,
                      public IBoardHost {
  public:
    // The views the controller asks for; the numbers are those of the view manager's view types.
    enum class ViewRequest : std::int32_t { INGAME_VIEW = 5, REVIVE_VIEW = 6, ENDGAME_VIEW = 7 };

    // Raised whenever the state changes to a different value.
    static inline engine::Event<::Quillory::IngameState> IngameStateChanged;

    // Configured on the scene object.
    std::optional<::Quillory::LevelData> testLevelData;  // played instead of the player's level
    std::string testLevelName;                           // the test record's name, e.g. "Level_12"
    float reviveWaitTime = 5.0f;
    std::vector<engine::AudioClip> backgroundMusics;  // one is drawn for each level
    // From this level on every other level plays laterMusic instead, so the later bands sound new.
    engine::AudioClip laterMusic;
    std::int32_t laterMusicFrom = 101;
    std::vector<PuzzleColorConfig> puzzleColorConfigs;
    std::shared_ptr<engine::Material> backgroundMaterial;  // "_TopColor", "_BottomColor"
    engine::Ref<CameraParentController> cameraParent;
    engine::Ref<::Quillory::GridManager> gridManager;
    engine::Ref<engine::Object> confettiParent;  // hidden at start, shown with its effects on a win
    std::vector<engine::Ref<engine::ParticleEmitter>> confettiEffects;
    // Whether the controller begins the level when its scene starts (the play scene sets it; scenes
    // that only show a board leave it off).
    bool beginOnStart = false;
    // Seams to the rest of the game, set by the scene: showing a view, and going back to the level
    // map when the level record cannot be played (with the message to show).
    std::function<void(ViewRequest)> onShowView;
    std::function<void(const std::string& message)> onLevelUnavailable;

    float ReviveWaitTime() const { return reviveWaitTime; }
    CameraParentController* CameraParent() const { return cameraParent.get(); }
    ::Quillory::GridManager* GridManager() const;

    std::int32_t CurrentLevel() const { return currentLevel; }
    std::int32_t CurrentStar() const { return currentStar; }
    bool IsRevived() const { return isRevived; }
    ::Quillory::IngameState IngameState() const { return ingameState; }
    PieceController* SelectedPiece() const { return selectedPiece.get(); }
    // The clock's time left (the last value fed to the star panel).
    float TimeLeft() const { return timeLeft; }
    // The message of a level that could not be played; empty otherwise.
    const std::string& LevelErrorMessage() const { return levelErrorMessage; }

    // The colour of the first entry for color; without one the first entry's colour; white for an
    // empty table.
    glm::vec4 GetColor(PuzzleColor color) const;
    // The property block every board renderer sets "_Color" through (each renderer keeps a copy).
    engine::MaterialPropertyBlock& MPB() override;

    std::int32_t TotalCupCount() const override { return totalCupCount; }
    void TotalCupCount(std::int32_t value) override { totalCupCount = value; }
    std::int32_t CurrentCupCount() const override { return currentCupCount; }
    void CurrentCupCount(std::int32_t value) override { currentCupCount = value; }

    // True while the player cannot act: exit routines and tools hold it while they run.
    bool StopControl() const override { return stopControl; }
    // Given back only while the level is being played: an exit or a tool that ends during the revive
    // offer or after the outcome leaves the player without control.
    void StopControl(bool value) override {
        stopControl = value || ingameState != ::Quillory::IngameState::Ingame_Playing;
    }

    // The record being played; the controller keeps it for the attempt, so the board may point at it.
    const ::Quillory::LevelData* LevelData() const override { return levelData.get(); }
    bool IsPlaying() const override { return ingameState == ::Quillory::IngameState::Ingame_Playing; }
    void SetLevelData(::Quillory::LevelData data);

    // A fresh draw on every read: an integer between the level's minCoinReward and maxCoinReward,
    // both included; 0 without a level.
    std::int32_t CoinReward() override;

    // Scene start (runs once, when the scene object first becomes active): chooses and builds the
    // level and starts play 0.15 s later. A level that cannot be played leaves the player's record
    // untouched and goes back to the level map through onLevelUnavailable.
    void BeginLevel();
    void StartGame();
    void Revive();
    void SetContinueGame();
    void GameOver();
    void CompletedLevel();
    // The last piece has left the board: a burned cup fails the level, else it is completed.
    void AllPiecesFinished() override;
    // Told after AllPiecesFinished has decided the outcome.
    std::function<void()> onAllPiecesFinished;
    void OnTutorialClosed();
    // ceil(2 x sum of tool costs / number of tools), negative costs as 0; 0 without tools.
    std::int32_t GetReviveCoinCost() const;

    // The coin burst of a leaving piece at worldPos with its drawn amount (the in-game view credits
    // the coins).
    void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) override;
    // Told of every coin burst, with or without an in-game view.
    std::function<void(const glm::vec3&, std::int32_t)> onCreateCoinEffect;

    IIngameView* IngameView() const { return ingameView; }
    // The in-game view while it exists (null withdraws it).
    // The view registers itself when it is shown and takes the time left at once.
    void SetIngameView(IIngameView* view);

    // The level number a test record of this name plays as: the integer between the first and
    // second "_" (or the end); 0 without "_" or when that text is not a number.
    static std::int32_t LevelNumberFromName(std::string_view name);

    // Scene assets set "puzzleColorConfigs": [{"puzzleColor": "Red" or 0, "color": [r, g, b, a]}]
    // , "reviveWaitTime" and "beginOnStart".
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

    std::int32_t totalCupCount = 0;
    std::int32_t currentCupCount = 0;
    bool stopControl = false;

  protected:
    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

  private:
    void SetState(::Quillory::IngameState state);
    void HandleInput();
    void ApplyTool(glm::vec2 screenPos);
    // The ray from the main camera through the pointer, and where it meets the horizontal plane at
    // that height (absent without a camera or a hit in front of it).
    std::optional<engine::Ray> PointerRay() const;
    std::optional<glm::vec3> PointerOnPlane(float height) const;
    // The board cell of the drawn block the pointer's ray meets first, or null.
    CellData* CellUnderPointer() const;
    void ShowView(ViewRequest view);
    void PlaySound(const engine::AudioClip& (SoundManager::*clip)() const);
    void FailLevelStart(const std::string& message);

    engine::Routine CRShowViewWithDelay(ViewRequest viewType, float delay);
    engine::Routine CRCountdownTime();
    engine::Routine CRStartGameWithDelay(float delay);

    std::int32_t currentLevel = 0;
    std::int32_t currentStar = 0;
    bool isRevived = false;
    ::Quillory::IngameState ingameState = ::Quillory::IngameState::Ingame_GameOver;
    engine::AudioClip backgroundMusic;
    engine::Ref<PieceController> selectedPiece;
    float timeLeft = 0.0f;
    std::string levelErrorMessage;
    bool begun = false;
    engine::RoutineHandle clockRoutine;
    IIngameView* ingameView = nullptr;

    std::unique_ptr<engine::MaterialPropertyBlock> propertyBlock;
    std::unique_ptr<::Quillory::LevelData> levelData;
};

}  // namespace Quillory
