/*
 * Runs one attempt at a level, from loading it to the win, loss or revive offer. BeginLevel
 * chooses the level and hands it to the grid; after a short delay StartGame releases the clock, at
 * once or when the tutorial is closed. From then on the countdown routine feeds the view and sets
 * the stars, while the per-frame input drags pieces or applies a tool. stopControl shuts the input
 * and ingameState ends the clock, so an outcome has to change both. Views are requested through
 * the onShowView callback, not opened here.
 */
#include "game/play/IngameManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/board/BlockController.h"
#include "game/board/BoardColors.h"
#include "game/board/GridManager.h"
#include "game/board/LevelJson.h"
#include "game/board/PieceController.h"
#include "game/board/PuzzleEnumNames.h"
#include "game/input/InputManager.h"
#include "game/play/IIngameView.h"
#include "game/progress/CameraParentController.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"
#include "game/services/ICloudSaveTrigger.h"

namespace Quillory {

namespace {

constexpr float kMusicFade = 0.5f;
constexpr float kRayLength = 1000.0f;

}  // namespace

// The earlier instance is read before Singleton::awake() runs, so that it can still be found if
// this one takes its place. It is destroyed only when it sits on another object, because
// destroying a shared object would take this controller with it.
void IngameManager::awake() {
    IngameManager* older = Instance();
    Singleton::awake();
    BoardColors::SetLookup([this](PuzzleColor c) { return GetColor(c); });
    if (older && older != this && &older->object() != &object())
        older->object().destroy();
}

void IngameManager::start() {
    if (beginOnStart)
        BeginLevel();
}

// The colour lookup captures this, so it must not outlive the controller. Both clearings first
// check that the registration is still this controller's own: when an older instance goes after a
// newer one has taken over, the newer one's lookup and grid host stay. The instance check has to
// come before Singleton::onDestroy().
void IngameManager::onDestroy() {
    if (Instance() == this)
        BoardColors::SetLookup(nullptr);
    if (::Quillory::GridManager* grid = GridManager(); grid && grid->Host() == this)
        grid->SetHost(nullptr);
    Singleton::onDestroy();
}

::Quillory::GridManager* IngameManager::GridManager() const {
    // A grid set on this component wins over the global instance.
    if (::Quillory::GridManager* g = gridManager.get())
        return g;
    return ::Quillory::GridManager::Instance();
}

// The first matching row wins. A colour without a row takes the first row's colour, and an empty
// table gives white.
glm::vec4 IngameManager::GetColor(PuzzleColor color) const {
    for (const PuzzleColorConfig& entry : puzzleColorConfigs)
        if (entry.PuzzleColor() == color)
            return entry.Color();
    return puzzleColorConfigs.empty() ? glm::vec4(1.0f) : puzzleColorConfigs.front().Color();
}

engine::MaterialPropertyBlock& IngameManager::MPB() {
    if (!propertyBlock)
        propertyBlock = std::make_unique<engine::MaterialPropertyBlock>();
    return *propertyBlock;
}

// A view that registers after the level was loaded is given the remaining time at once, since it
// missed the earlier update. Null withdraws the view, which is why each use of ingameView checks
// it.
void IngameManager::SetIngameView(IIngameView* view) {
    ingameView = view;
    if (view && levelData)
        view->UpdateTime(timeLeft);
}

void IngameManager::SetLevelData(::Quillory::LevelData data) {
    // The former level is freed here, so pointers taken from levelData earlier end with this call.
    levelData = std::make_unique<::Quillory::LevelData>(std::move(data));
}

std::int32_t IngameManager::CoinReward() {
    return levelData ? levelData->GetCoinReward(world().random()) : 0;
}

// Reads the number between the first underscore and the next one, or the end of the name:
// "Level_12_b" gives 12. The whole part must be a number that fits, so "Level_12b", "Level_" and
// "Level" give 0.
std::int32_t IngameManager::LevelNumberFromName(std::string_view name) {
    const std::size_t first = name.find('_');
    if (first == std::string_view::npos)
        return 0;
    const std::string_view rest = name.substr(first + 1);
    const std::string_view digits = rest.substr(0, rest.find('_'));
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

// The clip is passed as a member function pointer so that it is looked up only once a sound
// manager is known to exist.
void IngameManager::PlaySound(const engine::AudioClip& (SoundManager::*clip)() const) {
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PlaySound((sounds->*clip)());
}

void IngameManager::ShowView(ViewRequest view) {
    if (onShowView)
        onShowView(view);
}

void IngameManager::SetState(::Quillory::IngameState state) {
    // Setting the same state again raises no event. The field is written before the event, so
    // listeners that read the state back see the new one.
    if (ingameState == state)
        return;
    ingameState = state;
    IngameStateChanged.invoke(state);
}

// Scene start ----------------------------------------------------------------------------------

void IngameManager::BeginLevel() {
    if (begun)
        return;
    // Set before loading, so a level that fails to load is not tried again by a second call.
    begun = true;
    world().setTargetFrameRate(60);
    if (CoinManager* coins = CoinManager::Instance())
        coins->SetCollectedCoins(0);
    // Shown on the next frame, once the level below has been chosen.
    startRoutine(CRShowViewWithDelay(ViewRequest::INGAME_VIEW, 0.0f));
    InputManager::Initialize();
    isRevived = false;
    // Input stays shut until OnTutorialClosed() opens it, and so also after a failed load.
    stopControl = true;

    // The range includes its upper end, hence the size minus one: three tracks give an index from
    // 0 to 2.
    if (!backgroundMusics.empty())
        backgroundMusic = backgroundMusics[static_cast<std::size_t>(
            world().random().rangeInclusive(0, static_cast<std::int32_t>(backgroundMusics.size()) - 1))];
    if (engine::Object* confetti = confettiParent.get())
        confetti->setActive(false);

    // A test level takes its number from its name and does not ask the player's record which level
    // is due.
    if (testLevelData) {
        currentLevel = LevelNumberFromName(testLevelName);
        SetLevelData(*testLevelData);
    } else {
        currentLevel = PlayerDataHandler::GetTargetLevel();
        std::optional<::Quillory::LevelData> loaded = LevelJson::Load(world().resources(), currentLevel);
        // A level that was read but has no grid data counts as failed too, since the camera and
        // grid set-up below depend on it.
        if (!loaded || !loaded->GridData()) {
            FailLevelStart(fmt::format("Level {} could not be loaded.", currentLevel));
            return;
        }
        SetLevelData(std::move(*loaded));
    }

    // Until the clock starts (after the tutorial, on a first play) the view shows the whole time.
    timeLeft = levelData->totalLevelTime;
    if (ingameView)
        ingameView->UpdateTime(timeLeft);
    if (engine::Material* background = backgroundMaterial.get()) {
        background->setColor("_TopColor", levelData->backgroundTopColor);
        background->setColor("_BottomColor", levelData->backgroundBottomColor);
    }
    if (CameraParentController* rig = cameraParent.get())
        rig->SetCameraWithLevel(levelData->GetGridWidth(), levelData->GetGridHeight());
    if (::Quillory::GridManager* grid = GridManager()) {
        // The host is set before OnInit, so it is already in place while the grid sets itself up.
        grid->SetHost(this);
        grid->OnInit(levelData.get());
    }
    startRoutine(CRStartGameWithDelay(0.15f));
}

void IngameManager::FailLevelStart(const std::string& message) {
    // Nothing of the player's record has been touched: the map shows the same progress again.
    levelErrorMessage = message;
    engine::log::error("IngameManager: {} level={}", message, currentLevel);
    if (onLevelUnavailable)
        onLevelUnavailable(message);
}

engine::Routine IngameManager::CRStartGameWithDelay(float delay) {
    co_await engine::WaitForSeconds{delay};
    StartGame();
}

// Play -----------------------------------------------------------------------------------------

void IngameManager::StartGame() {
    SetState(::Quillory::IngameState::Ingame_Playing);
    // After a revive the board and tool buttons stay as they are: the view is asked for again and
    // the paused music resumes. Only a first start chooses the music and sets up the buttons.
    if (isRevived) {
        startRoutine(CRShowViewWithDelay(ViewRequest::INGAME_VIEW, 0.0f));
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->ResumeMusic(kMusicFade);
    } else {
        // The later track plays on odd levels from laterMusicFrom on. With a start of 10, levels
        // 11 and 13 use it, while 10 and 12 keep the track drawn in BeginLevel.
        const bool later = laterMusic && currentLevel >= laterMusicFrom && currentLevel % 2 == 1;
        const engine::AudioClip& music = later ? laterMusic : backgroundMusic;
        if (SoundManager* sounds = SoundManager::Instance(); sounds && music)
            sounds->PlayMusic(music, kMusicFade);
        if (ingameView && levelData)
            ingameView->InitBoostButtons(*levelData);
        // With the tutorial still unwatched the start ends here, input shut and clock not running,
        // until OnTutorialClosed() is called.
        if (!PlayerDataHandler::IsWatchedTutorial())
            return;
    }
    OnTutorialClosed();
}

void IngameManager::OnTutorialClosed() {
    stopControl = false;
    // Any earlier countdown is stopped first, so that two never write the time and stars at once.
    clockRoutine.stop();
    clockRoutine = startRoutine(CRCountdownTime());
}

// Counts down from the whole level time on each start, also after a revive. The stars depend on
// the time left: with 120 seconds and a threeStarPercent of 50, three stars hold while at least 60
// seconds remain.
engine::Routine IngameManager::CRCountdownTime() {
    const ::Quillory::LevelData* level = levelData.get();
    const float total = level ? level->totalLevelTime : 0.0f;
    const float threeStar = level ? total * level->threeStarPercent / 100.0f : 0.0f;
    const float twoStar = level ? level->GetStarTimeThreshold(2) : 0.0f;
    const float oneStar = level ? level->GetStarTimeThreshold(1) : 0.0f;
    float t = total;
    while (t > 0.0f) {
        timeLeft = t;
        if (ingameView)
            ingameView->UpdateTime(t);
        t -= static_cast<float>(world().time().deltaTime);
        co_await engine::NextFrame{};
        // Tested after the wait and before the stars: once the level has been won or lost in the
        // meantime, the routine ends without changing currentStar or reaching the time-out below.
        if (ingameState != ::Quillory::IngameState::Ingame_Playing)
            co_return;
        if (t >= threeStar)
            currentStar = 3;
        else if (t >= twoStar)
            currentStar = 2;
        else if (t >= oneStar)
            currentStar = 1;
    }
    timeLeft = 0.0f;
    if (ingameView)
        ingameView->UpdateTime(0.0f);
    stopControl = true;
    // The first time-out offers a revive; once isRevived is set, the next one ends the game.
    if (isRevived) {
        SetState(::Quillory::IngameState::Ingame_GameOver);
        if (CameraParentController* rig = cameraParent.get())
            rig->Shake(0.2f);
        startRoutine(CRShowViewWithDelay(ViewRequest::ENDGAME_VIEW, 1.0f));
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->StopMusic(kMusicFade);
        PlaySound(&SoundManager::LevelFailed);
    } else {
        Revive();
        if (CameraParentController* rig = cameraParent.get())
            rig->Shake(0.2f);
    }
}

engine::Routine IngameManager::CRShowViewWithDelay(ViewRequest viewType, float delay) {
    co_await engine::WaitForSeconds{delay};
    ShowView(viewType);
}

// Input ----------------------------------------------------------------------------------------

void IngameManager::update(float) {
    if (begun)
        HandleInput();
}

std::optional<engine::Ray> IngameManager::PointerRay() const {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return std::nullopt;
    return camera->screenPointToRay(InputManager::GetMousePosition());
}

std::optional<glm::vec3> IngameManager::PointerOnPlane(float height) const {
    const std::optional<engine::Ray> ray = PointerRay();
    if (!ray)
        return std::nullopt;
    // A level plane at the given height; a ray that does not meet it gives no point.
    const engine::Plane plane{{0.0f, 1.0f, 0.0f}, {0.0f, height, 0.0f}};
    const std::optional<float> t = plane.intersect(*ray);
    if (!t)
        return std::nullopt;
    return ray->at(*t);
}

CellData* IngameManager::CellUnderPointer() const {
    ::Quillory::GridManager* grid = GridManager();
    const std::optional<engine::Ray> ray = PointerRay();
    if (!grid || !ray)
        return nullptr;
    // The blocks' boxes are what is drawn of the pieces: a press anywhere on a block's visible top or
    // front finds it, and the nearest block hides those behind it as it does on screen.
    const std::optional<engine::RaycastHit> hit = engine::physics::raycast(world(), *ray, kRayLength);
    if (!hit || !hit->collider)
        return nullptr;
    const BlockController* block = hit->collider->object().getComponent<BlockController>();
    if (!block)
        return nullptr;
    CellData* cell = grid->GetCellAt(block->GridPos());
    // The hit block must belong to the piece the grid has on that cell. If the block's object and
    // the grid's record disagree, the press finds nothing, so the wrong piece cannot be picked up.
    const engine::Object* pieceObject = block->object().parent();
    if (!cell || !cell->occupyingPiece || !pieceObject || &cell->occupyingPiece->object() != pieceObject)
        return nullptr;
    return cell;
}

void IngameManager::HandleInput() {
    // Input can be shut in the middle of a drag, for instance when the time runs out. The held
    // piece is then let go here, without the door check and sound of an ordinary release.
    if (stopControl) {
        if (PieceController* held = selectedPiece.get())
            held->OnDragEnd();
        selectedPiece = nullptr;
        return;
    }
    InputManager::Update();
    const bool promptShown = ingameView && ingameView->IsMessagePanelShown();
    ::Quillory::GridManager* grid = GridManager();

    if (InputManager::GetMouseButtonDown(true)) {
        // While the tool prompt is up a press picks up nothing; the release further down chooses
        // the tool's target.
        if (promptShown || !grid)
            return;
        CellData* cell = CellUnderPointer();
        PieceController* piece = cell ? cell->occupyingPiece.get() : nullptr;
        if (!piece || piece->IsLocked())
            return;
        // Pick-up and dragging both intersect the plane at the piece's held top height, so the two
        // kinds of point can be compared; a different height would shift the piece against the
        // pointer.
        const std::optional<glm::vec3> hit = PointerOnPlane(piece->HeldTopHeight());
        if (!hit)
            return;
        selectedPiece = grid->TryPickUpPiece(cell, *hit);
        if (selectedPiece)
            PlaySound(&SoundManager::SelectPiece);
    } else if (InputManager::GetMouseButton(false) && selectedPiece) {
        if (const std::optional<glm::vec3> hit = PointerOnPlane(selectedPiece->HeldTopHeight()))
            selectedPiece->OnDragging(*hit);
    } else if (InputManager::GetMouseButtonUp(false)) {
        if (PieceController* piece = selectedPiece.get()) {
            // The drag is ended before the doors are checked, and the reference is dropped last
            // because both calls need the piece.
            piece->OnDragEnd();
            if (grid)
                grid->CheckDoorInteraction(piece, nullptr);
            selectedPiece = nullptr;
            PlaySound(&SoundManager::PlacedPiece);
        } else if (!InputManager::IsPointerOverUI() && promptShown) {
            ApplyTool(InputManager::GetMousePosition());
        }
    }
}

void IngameManager::ApplyTool(glm::vec2 screenPos) {
    ::Quillory::GridManager* grid = GridManager();
    if (!grid || !ingameView)
        return;
    // Input stays shut until the tool reports back through done, so a second tap cannot start
    // another tool meanwhile.
    stopControl = true;
    // The callback holds a checked reference in place of a bare this, so a tool that reports after
    // the controller is gone has no effect.
    engine::Ref<IngameManager> self(this);
    auto done = [self](bool completed) {
        IngameManager* me = self.get();
        if (!me)
            return;
        if (me->ingameView)
            me->ingameView->CloseMessagePanel(completed);
        me->StopControl(false);
    };
    switch (ingameView->MessagePanelPowerUpType()) {
        case PowerUpType::Saw:
            grid->HandleSaw(screenPos, done);
            break;
        case PowerUpType::Hammer:
            grid->HandleHammer(screenPos, done);
            break;
        case PowerUpType::Key:
            grid->HandleKey(screenPos, done);
            break;
        case PowerUpType::Cooler:
            grid->HandleCooler(screenPos, done);
            break;
        case PowerUpType::Magnet:
            grid->HandleMagnet(screenPos, done);
            break;
        default:
            // With no usable tool armed the callback is run directly: the prompt closes, nothing
            // is used up and input opens again.
            done(false);
            break;
    }
}

// Revive and outcomes --------------------------------------------------------------------------

void IngameManager::Revive() {
    // Leaving the playing state also makes a countdown that is still waiting end itself at its
    // next step.
    SetState(::Quillory::IngameState::Ingame_Revive);
    startRoutine(CRShowViewWithDelay(ViewRequest::REVIVE_VIEW, 1.0f));
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PauseMusic(kMusicFade);
}

void IngameManager::SetContinueGame() {
    // Must be set before the delayed StartGame() runs, which reads it to choose between resuming
    // and a first start.
    isRevived = true;
    startRoutine(CRStartGameWithDelay(0.05f));
}

// Twice the average tool cost, rounded up: costs of 10, 15 and 16 sum to 41, and (82 + 2) / 3
// gives 28. A negative cost counts as 0 but its tool still counts in the average. The sum is 64
// bits wide so that large costs do not overflow while adding; a level without tools costs 0.
std::int32_t IngameManager::GetReviveCoinCost() const {
    if (!levelData || levelData->powerUps.empty())
        return 0;
    std::int64_t sum = 0;
    for (const PowerUpData& tool : levelData->powerUps)
        sum += std::max<std::int32_t>(tool.cost, 0);
    const auto k = static_cast<std::int64_t>(levelData->powerUps.size());
    return static_cast<std::int32_t>((2 * sum + k - 1) / k);
}

void IngameManager::AllPiecesFinished() {
    stopControl = true;
    // An empty board is not yet a win: the level is lost if fewer cups were counted than it has in
    // total.
    if (currentCupCount < totalCupCount)
        GameOver();
    else
        CompletedLevel();
    if (onAllPiecesFinished)
        onAllPiecesFinished();
}

void IngameManager::GameOver() {
    stopControl = true;
    SetState(::Quillory::IngameState::Ingame_GameOver);
    startRoutine(CRShowViewWithDelay(ViewRequest::ENDGAME_VIEW, 0.25f));
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->StopMusic(kMusicFade);
    PlaySound(&SoundManager::LevelFailed);
}

void IngameManager::CompletedLevel() {
    stopControl = true;
    // This state ends the countdown, so currentStar keeps the rating reached at the finish until
    // it is stored below.
    SetState(::Quillory::IngameState::Ingame_CompleteLevel);
    startRoutine(CRShowViewWithDelay(ViewRequest::ENDGAME_VIEW, 2.0f));
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->StopMusic(kMusicFade);
    PlaySound(&SoundManager::LevelCompleted);
    if (engine::Object* confetti = confettiParent.get())
        confetti->setActive(true);
    for (const auto& effect : confettiEffects)
        if (engine::ParticleEmitter* e = effect.get())
            e->play();
    // A test level gets the full celebration but leaves the player's record alone.
    if (testLevelData)
        return;
    PlayerDataHandler::UpdateStar(currentLevel, currentStar);
    PlayerDataHandler::UpdateTargetLevel(currentLevel + 1);
    // Only finishing the furthest level moves progress on. With a current level of 8, replaying 5
    // stores its stars and sets the target to 6 but leaves 8 as it is and requests no save;
    // finishing 8 makes it 9 and saves after the record is written.
    if (currentLevel >= PlayerDataHandler::GetCurrentLevel()) {
        PlayerDataHandler::UpdateCurrentLevel(currentLevel + 1);
        world().services().get<ICloudSaveTrigger>().SaveNow("level_complete");
    }
}

void IngameManager::CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) {
    // The attempt's earnings, which the result card shows.
    if (CoinManager* coins = CoinManager::Instance())
        coins->SetCollectedCoins(coins->CollectedCoins() + std::max(amount, 0));
    if (ingameView)
        ingameView->CreateCoinEffect(worldPos, amount);
    if (onCreateCoinEffect)
        onCreateCoinEffect(worldPos, amount);
}

// Configuration --------------------------------------------------------------------------------

bool IngameManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    // Each property is optional and keeps its present value when absent. A value of the wrong kind
    // stops the load with a message in error, and properties read before it have already been
    // stored.
    if (auto it = props.find("reviveWaitTime"); it != props.end()) {
        if (!it->is_number() || it->get<float>() < 0.0f) {
            error = "\"reviveWaitTime\" must be a number of seconds, 0 or more";
            return false;
        }
        reviveWaitTime = it->get<float>();
    }
    if (auto it = props.find("beginOnStart"); it != props.end()) {
        if (!it->is_boolean()) {
            error = "\"beginOnStart\" must be true or false";
            return false;
        }
        beginOnStart = it->get<bool>();
    }
    auto it = props.find("puzzleColorConfigs");
    if (it == props.end())
        return true;
    if (!it->is_array()) {
        error = "\"puzzleColorConfigs\" must be an array";
        return false;
    }
    // The rows are gathered aside and moved in at the end, so one bad row leaves the former colour
    // table whole.
    std::vector<PuzzleColorConfig> table;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const auto& row = (*it)[i];
        const auto pc = row.is_object() && row.contains("puzzleColor") ? ParsePuzzleColor(row["puzzleColor"])
                                                                       : std::nullopt;
        if (!pc) {
            error = fmt::format("\"puzzleColorConfigs\"[{}] needs a known \"puzzleColor\"", i);
            return false;
        }
        const auto c = row.find("color");
        // The size is checked before the elements are read by index below, and each must be a
        // number for the conversion to float to succeed.
        if (c == row.end() || !c->is_array() || c->size() != 4 ||
            !std::all_of(c->begin(), c->end(), [](const auto& v) { return v.is_number(); })) {
            error = fmt::format("\"puzzleColorConfigs\"[{}] needs a \"color\" of four numbers", i);
            return false;
        }
        table.emplace_back(*pc, glm::vec4((*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(),
                                          (*c)[3].get<float>()));
    }
    puzzleColorConfigs = std::move(table);
    return true;
}

}  // namespace Quillory
