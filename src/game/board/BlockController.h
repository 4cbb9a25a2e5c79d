#pragma once
// One cell of a piece: its block model, coloured with the piece's colour, and the cups on the
// block's anchors. Taken from the scene's block pool of its shape (or made from one of the piece's
// own block templates) as a child of the piece on every build. When the piece is rebuilt or put
// away, a pooled block goes back to its pool, inactive and without parent, and another one is
// destroyed. A block that served one build may serve another later: Builds() tells them apart.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/MeshRenderer.h"
#include "game/board/BlockShape.h"
#include "game/board/BlockState.h"
#include "game/board/CellCoord.h"
#include "game/board/CupController.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {
class DecayStateController;
class FrozenStateController;
class LockedStateController;
}  // namespace Quillory

namespace engine {
class World;
}

namespace Quillory {

class BlockController : public engine::Component {
  public:
    // Configured on the template.
    engine::Ref<engine::MeshRenderer> meshRenderer;
    std::vector<glm::vec3> listCupPos;  // local cup anchors, in order

    // Takes the cell, colours the model, puts one cup from the cup pool on every anchor (in anchor
    // order, coloured alike) and applies the block's state. Starts a new build of the block.
    void OnInit(PuzzleColor color, CellCoord gPos);
    // Gives a block on the board's own model the model joined to its piece's neighbours on those
    // sides (BlockShapeRule::LocalJoins), so that the piece shows no seam between its blocks. A
    // block on a model of a prefab's own is left as it is.
    void JoinNeighbours(int localJoins);
    // How many builds the block has served; a holder of a block checks it did not change.
    std::uint32_t Builds() const { return builds; }
    bool pooled = false;  // it came from a pool and goes back there
    // After delay seconds the block trembles about its local position for about 10 s, then stands
    // where it stood. Ends early when the block is deactivated.
    void Shake(float delay);
    engine::Routine CRShake(float delay);
    // Unparents and deactivates the cups still on the block (a cup already flying keeps flying),
    // then deactivates the block.
    void OnDespawn();

    // The cups put on the block by its build, in anchor order; cups that flew away read inactive.
    const std::vector<engine::Ref<CupController>>& Cups() const { return listCup; }
    ::Quillory::BlockState BlockState() const { return blockState; }
    void BlockState(::Quillory::BlockState state) { blockState = state; }
    CellCoord GridPos() const { return gridPos; }
    // The piece moves its blocks' cells with its own.
    void SetGridPos(CellCoord gPos) { gridPos = gPos; }

    // State views (children of the template; each optional). The block's state is the authority;
    // a view being shown is how the Disable...State operations recognise an active state.
    engine::Ref<LockedStateController> lockedStateView;
    engine::Ref<FrozenStateController> frozenStateView;
    engine::Ref<DecayStateController> decayStateView;
    LockedStateController* LockedState() const;
    FrozenStateController* FrozenState() const;
    DecayStateController* DecayState() const;

    // The decay countdown ran out: every cup still on the block burns (effect, detached, put away),
    // the play controller's current cup count goes down by 4 (not below 0); the state stays Decay.
    // Only the first burn-out of a block counts.
    void BlockDecayed();
    bool BurnedOut() const { return burnedOut; }
    // Halts the decay countdown (the exit routine while cups leave); the flames go on.
    void StopDecayTime();
    // A Decay block with a decay view that has not burned out restarts its countdown from
    // remainingTime.
    void ReInitDecay(float remainingTime);
    // The seconds the decay countdown has left (0 without a decay view) and whether it is halted.
    float DecayTimeLeft() const;
    bool DecayStopped() const;
    // The tools' removals; each acts only while its view is shown, then the state is None.
    void DisableFrozenState();
    void DisableDecayState();
    void DisableLockedState();

    // The default template of a shape: the board's block model of that shape, a box collider over
    // its body (a 0.3 sphere cast from the camera through a tap on the cell finds it), the model's
    // four cup anchors and the three state views (a padlock, a pane of ice, flames with a number).
    static BlockController* BuildTemplate(engine::World& world, BlockShape shape);

  private:
    // End of OnInit: hides every state view, then shows and starts the one of the block's state.
    void ApplyBlockState();

    std::vector<engine::Ref<CupController>> listCup;
    ::Quillory::BlockState blockState = ::Quillory::BlockState::None;
    CellCoord gridPos;
    bool burnedOut = false;
    std::uint32_t builds = 0;
};

// A block as it was for one build: absent once the block is gone or serves another build.
class BlockRef {
  public:
    explicit BlockRef(BlockController* block) : block_(block), builds_(block ? block->Builds() : 0) {}
    BlockController* Get() const {
        BlockController* b = block_.get();
        return b && b->Builds() == builds_ ? b : nullptr;
    }

  private:
    engine::Ref<BlockController> block_;
    std::uint32_t builds_;
};

}  // namespace Quillory
