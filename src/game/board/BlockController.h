#pragma once
// One cell of a piece: its block model, coloured with the piece's colour, and the cups on the
// block's anchors. Made from one of the piece's block templates as a child of the piece on every
// build, and discarded (never reused) when the piece is rebuilt or put away.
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
    // order, coloured alike) and applies the block's state.
    void OnInit(PuzzleColor color, CellCoord gPos);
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

    // Shows the block's state. The state views come with the block states; nothing is shown yet.
    void ApplyBlockState() {}
    // The decay countdown's pause and restart around a door exit; the decay view runs the countdown.
    void StopDecayTime() { decayStopped = true; }
    void ReInitDecay(float remaining) {
        decayTimeLeft = remaining;
        decayStopped = false;
    }
    float DecayTimeLeft() const { return decayTimeLeft; }
    bool DecayStopped() const { return decayStopped; }

    // The default template of a shape: the board's block model of that shape, a box collider over
    // its body (a 0.3 sphere cast from the camera through a tap on the cell finds it) and the
    // model's four cup anchors.
    static BlockController* BuildTemplate(engine::World& world, BlockShape shape);

  private:
    std::vector<engine::Ref<CupController>> listCup;
    ::Quillory::BlockState blockState = ::Quillory::BlockState::None;
    CellCoord gridPos;
    float decayTimeLeft = 0.0f;
    bool decayStopped = false;
};

}  // namespace Quillory
