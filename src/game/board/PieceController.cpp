/*
 * Runs one puzzle piece: it builds the blocks for the piece's cells, follows the drag and plays
 * the removal. The piece has two positions: currentGridPositions holds the cells it logically
 * covers and jumps by whole cells, while visualPivot is the point the object glides to in update.
 * OnInit must come first, since it sets the cells, the resting height and the blocks; a drag then
 * goes through OnTouch, OnDragging and OnDragEnd. OnDeactive hands the object over to an animation
 * and stops the gliding until the next OnInit.
 */
#include "game/board/PieceController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/art/BoardModels.h"
#include "game/board/BlockController.h"
#include "game/board/BlockShapeRule.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"
#include "game/board/PoolManager.h"
#include "game/progress/EffectManager.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

namespace {

constexpr float BlockHeight = 0.25f;  // world height of a block's centre
// OnInit adds this number to the host's counters for each block made, without looking at the cups
// the block really holds.
constexpr int CupsPerBlock = 4;

// Eases in and out: a quarter of the time gives 0.0625 * 2.5, about 0.16, and half gives 0.5. The
// clamp keeps a frame that runs past the duration at exactly 1.
float Smooth(float elapsed, float duration) {
    const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

glm::vec3 Squashed(const glm::vec3& s) {
    return {1.2f * s.x, 0.8f * s.y, 1.2f * s.z};
}

}  // namespace

// Averages the world centres of the cells, so for an L of three cells the result lies between them
// and not on a cell. With no cells or no grid manager it falls back to the object's own position,
// which also avoids dividing by zero.
glm::vec3 PieceController::MeanCentre(const std::vector<CellCoord>& cells) const {
    if (cells.empty() || !gridManager)
        return object().position();
    glm::vec3 sum{0.0f};
    for (CellCoord c : cells)
        sum += gridManager->GridToWorldPosition(c);
    return sum / static_cast<float>(cells.size());
}

// Looks in three places: a template set on this piece, then the scene's pools, then a freshly
// built default. When a pool manager exists its answer is final, so the result can be null and
// callers must check it.
BlockController* PieceController::MakeBlock(BlockShape shape) {
    const BlockTemplate* chosen = nullptr;
    switch (shape) {
        case BlockShape::Cross:
            chosen = &crossTemplate;
            break;
        case BlockShape::Corner:
            chosen = &cornerTemplate;
            break;
        case BlockShape::Cap:
            chosen = &capTemplate;
            break;
        case BlockShape::Single:
            chosen = &singleTemplate;
            break;
    }
    if (chosen && *chosen)
        return (*chosen)(world());
    // The default blocks come from the scene's pools, so a rebuild makes no objects.
    if (PoolManager* pools = PoolManager::Instance()) {
        BlockController* block = pools->GetBlockController(shape);
        // DiscardBlocks reads this mark to decide between handing the block back and destroying
        // it.
        if (block)
            block->pooled = true;
        return block;
    }
    return BlockController::BuildTemplate(world(), shape);
}

// Every block is told through OnDespawn before it leaves. Pooled ones are only detached, because
// as children they would share the piece's later moves and deactivation; the others belong to the
// piece and are destroyed. Views whose object is already gone are skipped.
void PieceController::DiscardBlocks() {
    for (BlockController* block : blockViews) {
        if (!block)
            continue;
        block->OnDespawn();
        if (block->pooled)
            block->object().setParent(nullptr, false);
        else
            block->object().destroy();
    }
    blockViews.clear();
}

// Can be called again on a used piece: it replaces the data, lifts the disabled state and discards
// the old blocks before making new ones.
void PieceController::OnInit(const ::Quillory::BlockData& data, GridManager* manager) {
    blockData = data;
    gridManager = manager;
    currentGridPositions = data.positions;
    isDisable = false;
    const glm::vec3 pivot = MeanCentre(currentGridPositions);
    gridY = pivot.y;
    visualPivot = pivot;
    // The piece moves to its pivot before the blocks are attached; moving it afterwards would
    // carry them off their cells.
    object().setPosition(pivot);

    DiscardBlocks();
    IBoardHost* play = GridManager::CurrentHost();
    for (CellCoord p : data.positions) {
        // Shape and rotation depend on the whole cell list and not on the cell alone, since
        // neighbours decide which sides are joined.
        BlockController* block = MakeBlock(BlockShapeRule::Shape(data.positions, p));
        if (!block)
            continue;
        engine::Object& o = block->object();
        o.setParent(&object(), false);
        const glm::vec3 centre = gridManager ? gridManager->GridToWorldPosition(p) : pivot;
        // Set as a world position after parenting, so each block sits on its own cell wherever the
        // pivot is.
        o.setPosition({centre.x, BlockHeight, centre.z});
        o.setEulerAngles({0.0f, BlockShapeRule::Rotation(data.positions, p), 0.0f});
        o.setActive(true);
        block->BlockState(data.GetCellState(p));
        block->OnInit(data.color, p);
        block->JoinNeighbours(BlockShapeRule::LocalJoins(data.positions, p));
        blockViews.push_back(block);
        // Both counters grow by the same amount: a piece with three blocks adds 12 to each. A cell
        // whose block could not be made adds nothing.
        if (play) {
            play->TotalCupCount(play->TotalCupCount() + CupsPerBlock);
            play->CurrentCupCount(play->CurrentCupCount() + CupsPerBlock);
        }
    }
}

float PieceController::HeldTopHeight() const {
    return gridY + liftHeight + BlockHeight + BoardModels::blockTop;
}

// Starts a drag from where the object is now, even if it is still gliding, and raises only the
// target's height. Clearing the sums keeps leftover travel from the previous drag from causing an
// early step.
void PieceController::OnTouch(const glm::vec3& worldPos) {
    lastDragWorldPos = worldPos;
    accumulatedX = 0.0f;
    accumulatedZ = 0.0f;
    const glm::vec3 p = object().position();
    visualPivot = {p.x, gridY + liftHeight, p.z};
}

// Sums the pointer's travel and turns it into at most one cell step per call. The cells change
// only if the grid manager accepts the whole moved set; otherwise the piece stays where it was.
void PieceController::OnDragging(const glm::vec3& worldPos) {
    accumulatedX += worldPos.x - lastDragWorldPos.x;
    accumulatedZ += worldPos.z - lastDragWorldPos.z;
    lastDragWorldPos = worldPos;
    if (!gridManager)
        return;
    const float threshold = gridManager->TileSpacing() * dragSensitivity;
    if (std::fabs(accumulatedX) < threshold && std::fabs(accumulatedZ) < threshold)
        return;

    CellCoord step;
    // The longer travel wins and a tie goes to x. With a threshold of 0.5, sums of 0.6 and -0.3
    // step by (1, 0); x restarts at 0 while z keeps its -0.3. The sum is cleared before the
    // placement test, so a blocked step also needs the full travel again.
    if (std::fabs(accumulatedX) >= std::fabs(accumulatedZ)) {
        step = {accumulatedX > 0.0f ? 1 : -1, 0};
        accumulatedX = 0.0f;
    } else {
        step = {0, accumulatedZ > 0.0f ? 1 : -1};
        accumulatedZ = 0.0f;
    }
    std::vector<CellCoord> candidate;
    candidate.reserve(currentGridPositions.size());
    for (CellCoord c : currentGridPositions)
        candidate.push_back({c.x + step.x, c.y + step.y});
    if (!gridManager->CanPlacePiece(this, candidate))
        return;
    currentGridPositions = std::move(candidate);
    // The blocks carry their own copy of their cell, which has to shift together with
    // currentGridPositions.
    for (BlockController* block : blockViews)
        if (block)
            block->SetGridPos({block->GridPos().x + step.x, block->GridPos().y + step.y});
    const glm::vec3 centre = MeanCentre(currentGridPositions);
    visualPivot = {centre.x, gridY + liftHeight, centre.z};
}

// Lowers the target to the resting height and reports the final cells. The steps in OnDragging
// test placement but do not occupy anything, so this call is what makes the move known to the
// grid.
void PieceController::OnDragEnd() {
    const glm::vec3 centre = MeanCentre(currentGridPositions);
    visualPivot = {centre.x, gridY, centre.z};
    if (gridManager)
        gridManager->OccupyCells(this, currentGridPositions);
}

// Skipped while disabled, because CROnDeactive then sets the position itself and the two would
// pull against each other.
void PieceController::update(float dt) {
    if (isDisable)
        return;
    const glm::vec3 p = object().position();
    // Covers a share of the remaining distance each frame: lerpSpeed 10 and dt 0.02 close 20
    // percent of it. The clamp stops a long frame from overshooting the target.
    object().setPosition(p + (visualPivot - p) * std::clamp(lerpSpeed * dt, 0.0f, 1.0f));
}

// Squashes and recovers in 0.15 seconds each way. The scale is read after the delay, so the bounce
// returns to whatever scale the piece has when it starts.
engine::Routine PieceController::CRJuicyBounce(float delay) {
    co_await engine::WaitForSeconds{delay};
    const glm::vec3 s = object().localScale();
    const glm::vec3 squash = Squashed(s);
    for (int half = 0; half < 2; ++half) {
        const glm::vec3 from = half == 0 ? s : squash;
        const glm::vec3 to = half == 0 ? squash : s;
        float elapsed = 0.0f;
        while (elapsed < 0.15f) {
            elapsed += static_cast<float>(world().time().deltaTime);
            const float f = std::clamp(elapsed / 0.15f, 0.0f, 1.0f);
            object().setLocalScale(from + (to - from) * f);
            co_await engine::NextFrame{};
        }
    }
    // Sets the exact starting scale, so rounding does not add up over repeated bounces.
    object().setLocalScale(s);
}

// The flag is set before the routine starts, so update no longer moves the piece once the
// animation runs.
void PieceController::OnDeactive() {
    isDisable = true;
    startRoutine(CROnDeactive());
}

// Takes about 0.6 seconds: squash for 0.1, rise by 3 units while regaining the scale for 0.3,
// shrink to nothing for 0.2. Sound, coins and effect follow at the raised position, each only if
// its manager or host exists.
engine::Routine PieceController::CROnDeactive() {
    engine::Object& o = object();
    const glm::vec3 s = o.localScale();
    const glm::vec3 start = o.position();
    const glm::vec3 squash = Squashed(s);
    const glm::vec3 raised = start + glm::vec3(0.0f, 3.0f, 0.0f);
    // Advances the caller's elapsed time by reference and returns the eased progress, so each
    // phase must reset elapsed to 0 first.
    auto phase = [](float& elapsed, float dt, float duration) {
        elapsed += dt;
        return Smooth(elapsed, duration);
    };

    float elapsed = 0.0f;
    while (elapsed < 0.1f) {
        const float f = phase(elapsed, static_cast<float>(world().time().deltaTime), 0.1f);
        o.setLocalScale(s + (squash - s) * f);
        co_await engine::NextFrame{};
    }
    o.setLocalScale(squash);

    elapsed = 0.0f;
    while (elapsed < 0.3f) {
        const float f = phase(elapsed, static_cast<float>(world().time().deltaTime), 0.3f);
        o.setLocalScale(squash + (s - squash) * f);
        o.setPosition(start + (raised - start) * f);
        co_await engine::NextFrame{};
    }
    o.setPosition(raised);
    o.setLocalScale(s);

    elapsed = 0.0f;
    while (elapsed < 0.2f) {
        const float f = phase(elapsed, static_cast<float>(world().time().deltaTime), 0.2f);
        o.setLocalScale(s * (1.0f - f));
        co_await engine::NextFrame{};
    }

    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySound(sound->PieceComplete());
    const glm::vec3 here = o.position();
    if (IBoardHost* play = GridManager::CurrentHost())
        play->CreateCoinEffect(here, play->CoinReward());
    if (EffectManager* effects = EffectManager::Instance())
        effects->PlayPieceDisableEffect(here);
    // Scale and position are put back before the object is switched off, since the shrink left the
    // scale at zero and a reused piece would stay invisible.
    o.setLocalScale(s);
    o.setPosition(start);
    o.setActive(false);
}

// Leaves the piece empty but reusable through OnInit: afterwards GetAllCups returns nothing and
// IsLocked is false. The host's cup counters are not touched.
void PieceController::OnDespawn() {
    DiscardBlocks();
    currentGridPositions.clear();
    object().setActive(false);
}

// Cups come block by block in the order the blocks were made, leaving out any that no longer
// exist. The pointers are not owned and should not be kept past DiscardBlocks.
std::vector<CupController*> PieceController::GetAllCups() const {
    std::vector<CupController*> cups;
    for (BlockController* block : blockViews)
        if (block)
            for (const auto& cup : block->Cups())
                if (CupController* c = cup.get())
                    cups.push_back(c);
    return cups;
}

// One locked block locks the whole piece; a piece without blocks counts as unlocked.
bool PieceController::IsLocked() const {
    return std::any_of(blockViews.begin(), blockViews.end(),
                       [](const BlockController* b) { return b && b->BlockState() == BlockState::Locked; });
}

}  // namespace Quillory
