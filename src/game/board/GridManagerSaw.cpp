// The saw and the tapped-block search of GridManager.
#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"
#include "game/board/PieceController.h"
#include "game/board/PoolManager.h"
#include "game/board/SawController.h"
#include "game/progress/EffectManager.h"
#include "game/progress/SoundManager.h"

namespace Quillory {

namespace {

// A tap is resolved to a block by a sphere cast and to its piece by a search of the active pieces.
// HandleSaw then borrows a saw from the pool and runs its animation, with one callback for the
// middle of the cut and one for its end. ExecuteSplit takes a piece off the board and has
// SpawnSplitPiece build each half, with the snapshots carrying block states and decay times
// across. Cells must be freed before the halves occupy them.
constexpr float TapRadius = 0.3f;
constexpr float TapReach = 100.0f;

// The first snapshot for the cell wins. The result points into the caller's vector, so it holds
// only while that vector is unchanged.
const CellStateSnapshot* SnapshotAt(const std::vector<CellStateSnapshot>& snapshots, CellCoord cell) {
    auto it = std::find_if(snapshots.begin(), snapshots.end(),
                           [cell](const CellStateSnapshot& s) { return s.position == cell; });
    return it == snapshots.end() ? nullptr : &*it;
}

}  // namespace

BlockController* GridManager::GetTappedBlock(glm::vec2 screenPos) {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera)
        return nullptr;
    const auto hit =
        engine::physics::sphereCast(world(), camera->screenPointToRay(screenPos), TapRadius, TapReach);
    if (!hit || !hit->collider)
        return nullptr;
    return hit->collider->object().getComponent<BlockController>();
}

PieceController* GridManager::GetPieceOfBlock(const BlockController* block) const {
    if (!block)
        return nullptr;
    for (PieceController* piece : activePieces) {
        if (!piece)
            continue;
        const auto& blocks = piece->BlockViews();
        // Blocks are matched by identity, not by cell.
        if (std::find(blocks.begin(), blocks.end(), block) != blocks.end())
            return piece;
    }
    return nullptr;
}

void GridManager::HandleSaw(glm::vec2 screenPos, std::function<void(bool)> callback) {
    BlockController* block = GetTappedBlock(screenPos);
    PieceController* piece = GetPieceOfBlock(block);
    PoolManager* pools = PoolManager::Instance();
    SawController* saw = nullptr;
    // A found piece implies a non-null block, because GetPieceOfBlock returns null for a null one.
    // The saw is requested last, so a refused tap takes none from the pool.
    if (piece && piece->CanSplit(block->GridPos()) && pools)
        saw = pools->GetSawController();
    if (!saw) {
        if (callback)
            callback(false);
        return;
    }
    saw->object().setPosition(block->object().position());
    saw->object().setActive(true);

    // The animation outlives this call, so the callbacks keep references and look the block and
    // piece up again when they fire.
    const BlockRef tapped(block);
    const engine::Ref<PieceController> owner = piece;
    auto middle = [tapped] {
        if (SoundManager* sound = SoundManager::Instance())
            sound->PlaySound(sound->PieceSaw());
        if (BlockController* b = tapped.Get())
            b->Shake(0.1f);
    };
    auto end = [this, tapped, owner, callback = std::move(callback)] {
        // The board stands still while the saw runs (the player has no control), but a piece that
        // left it meanwhile is not cut, and the saw is then not spent.
        PieceController* p = owner.get();
        BlockController* b = tapped.Get();
        // A live reference is not enough: a pooled piece can still exist after leaving the board,
        // so membership in activePieces decides.
        const bool onBoard =
            p && std::find(activePieces.begin(), activePieces.end(), p) != activePieces.end();
        if (onBoard && b)
            p->SplitAt(b->GridPos());
        if (callback)
            callback(onBoard && b);
    };
    startRoutine(saw->CRSawAnim(std::move(middle), std::move(end)));
}

void GridManager::ExecuteSplit(PieceController* original, const std::vector<CellCoord>& leftPositions,
                               const std::vector<CellCoord>& rightPositions,
                               const std::vector<CellStateSnapshot>& snapshots) {
    if (!original)
        return;
    // The halves and snapshots may belong to the cut piece's caller; the pool may hand the cut
    // piece's object out again as one of the halves, so everything it holds is read first.
    const PuzzleColor color = original->BlockData().color;
    // Freeing clears a cell whoever occupies it, so doing this after the halves are placed would
    // wipe their occupancy.
    FreeCells(original);
    activePieces.erase(std::remove(activePieces.begin(), activePieces.end(), original), activePieces.end());
    original->OnDespawn();
    if (SoundManager* sound = SoundManager::Instance())
        sound->PlaySound(sound->PieceSpawn());
    // The halves carry the cut piece's cups: building them must not count those cups again.
    IBoardHost* host = CurrentHost();
    // If the counters read 24 total and 9 current here, they read 24 and 9 again after both halves
    // are built, whatever the building added.
    const std::int32_t total = host ? host->TotalCupCount() : 0;
    const std::int32_t current = host ? host->CurrentCupCount() : 0;
    PieceController* a = SpawnSplitPiece(leftPositions, color, snapshots);
    PieceController* b = SpawnSplitPiece(rightPositions, color, snapshots);
    if (host) {
        host->TotalCupCount(total);
        host->CurrentCupCount(current);
    }
    // A half is null when it has no cells or the pool gave no piece; the other half still bounces.
    if (a)
        a->startRoutine(a->CRJuicyBounce(0.0f));
    if (b)
        b->startRoutine(b->CRJuicyBounce(0.5f));
}

PieceController* GridManager::SpawnSplitPiece(const std::vector<CellCoord>& positions, PuzzleColor color,
                                              const std::vector<CellStateSnapshot>& snapshots) {
    PoolManager* pools = PoolManager::Instance();
    if (positions.empty() || !pools)
        return nullptr;
    ::Quillory::BlockData data(world().random().rangeInclusive(100, 499), color);
    data.positions = positions;
    // A cell with no snapshot, or one whose state is None, gets no state entry.
    for (CellCoord cell : positions)
        if (const CellStateSnapshot* snapshot = SnapshotAt(snapshots, cell);
            snapshot && snapshot->state != BlockState::None)
            data.SetCellState(cell, snapshot->state);

    PieceController* piece = pools->GetPieceController();
    if (!piece)
        return nullptr;
    piece->object().setActive(true);
    // OnInit comes before OccupyCells, which takes the cells the piece reports as its current
    // ones.
    piece->OnInit(data, this);
    OccupyCells(piece, piece->CurrentGridPositions());
    activePieces.push_back(piece);

    EffectManager* effects = EffectManager::Instance();
    for (BlockController* block : piece->BlockViews()) {
        if (!block)
            continue;
        if (effects)
            effects->PlayBlockSpawnEffect(block->object().position());
        if (block->BlockState() != BlockState::Decay)
            continue;
        // A block saved with 3.5 s left resumes at 3.5 s; with no snapshot or 0 s left it stays as
        // OnInit set it.
        if (const CellStateSnapshot* snapshot = SnapshotAt(snapshots, block->GridPos());
            snapshot && snapshot->remainingDecayTime > 0.0f)
            block->ReInitDecay(snapshot->remainingDecayTime);
    }
    return piece;
}

}  // namespace Quillory
