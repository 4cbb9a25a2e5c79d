#pragma once
// One movable piece on the board: a group of cells of one colour, drawn as one block per cell with
// the cups on each block. Taken from the piece pool and built by the board manager (or by a split);
// put away by OnDespawn or at the end of its exit animation.
//
// The play controller drives a drag: OnTouch at pick-up (the board has freed the piece's cells),
// OnDragging once per frame while the pointer is held, OnDragEnd at release. The piece object
// stands at its pivot and follows visualPivot every frame until it starts leaving (isDisable).
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/BlockData.h"
#include "game/board/BlockShape.h"
#include "game/board/CellCoord.h"
#include "game/board/CellStateSnapshot.h"

namespace engine {
class World;
}

namespace Quillory {

class BlockController;
class CupController;
class GridManager;

class PieceController : public engine::Component {
  public:
    using BlockTemplate = std::function<BlockController*(engine::World&)>;

    float liftHeight = 0.25f;      // how far a held piece floats above its resting height
    float dragSensitivity = 0.3f;  // pointer travel, in cells, that makes one step
    float lerpSpeed = 10.0f;       // follow rate, 1/s
    // One template per block shape; an unset one builds the default model of its shape.
    BlockTemplate crossTemplate, cornerTemplate, capTemplate, singleTemplate;

    // Copies the record, takes its cells as the current cells, places the piece at the mean of
    // their centres (its resting height), discards the blocks of an earlier build and makes one block
    // per cell in record order, each adding its four cups to the play controller's counters.
    void OnInit(const ::Quillory::BlockData& data, GridManager* manager);
    // Starts a drag at the pointer's hit point: the piece rises in place.
    void OnTouch(const glm::vec3& worldPos);
    // Adds the pointer's travel since the last call. Once the travel on one axis reaches
    // dragSensitivity cells, the piece tries one whole-cell step on the axis with more travel (x on a
    // tie); that axis starts again from 0 whether the board takes the step or not, the other keeps
    // its travel. At most one step per call.
    void OnDragging(const glm::vec3& worldPos);
    // Settles the piece over its current cells at its resting height and occupies them.
    void OnDragEnd();
    // Squash and stretch after delay seconds (0.15 s out, 0.15 s back).
    engine::Routine CRJuicyBounce(float delay);
    // Starts leaving: stops the follow and plays the exit animation.
    void OnDeactive();
    // The exit animation: squash, rise and shrink, then the reward (sound, coin burst, effect) and
    // the piece is deactivated with its scale and position as they were. Callers set isDisable first.
    engine::Routine CROnDeactive();
    // Puts the piece away: discards its blocks, clears its cells and deactivates it. Its board cells
    // are not freed here; the caller frees them first.
    void OnDespawn();

    const ::Quillory::BlockData& BlockData() const { return blockData; }
    // The cells the piece stands on now, in the order of the record's positions.
    const std::vector<CellCoord>& CurrentGridPositions() const { return currentGridPositions; }
    // One block per current cell, in the same order.
    const std::vector<BlockController*>& BlockViews() const { return blockViews; }
    GridManager* Grid() const { return gridManager; }
    // All cups of all blocks, block by block.
    std::vector<CupController*> GetAllCups() const;
    // True when one of the piece's blocks is Locked.
    bool IsLocked() const;
    // The world height of the blocks' tops while the piece is held: the plane a drag follows the
    // pointer on, so that the piece moves as far as the finger does on screen.
    float HeldTopHeight() const;

    // The saw's cut (PieceControllerSplit.cpp). The line between column s and s + 1: the largest
    // s <= tappedX, down to 0, with current cells on both sides of it; -1 without one (or for a
    // negative tappedX). ResolveSplitY is the same on rows.
    std::int32_t ResolveSplitX(std::int32_t tappedX) const;
    std::int32_t ResolveSplitY(std::int32_t tappedY) const;
    bool CanSplit(CellCoord tappedPos) const;
    // Cuts on x when a column line exists, else on y: the current cells on the lower side and those
    // on the upper side (each in the piece's cell order), with one snapshot per block, go to the
    // board's ExecuteSplit, which puts this piece away. Nothing happens without a line.
    void SplitAt(CellCoord tappedPos);

    glm::vec3 visualPivot{0.0f};
    glm::vec3 lastDragWorldPos{0.0f};
    float accumulatedX = 0.0f;
    float accumulatedZ = 0.0f;
    float gridY = 0.0f;
    bool isDisable = false;

  protected:
    void update(float dt) override;

    ::Quillory::BlockData blockData;
    GridManager* gridManager = nullptr;
    std::vector<CellCoord> currentGridPositions;
    std::vector<BlockController*> blockViews;

    // The mean of the world centres of the cells.
    glm::vec3 MeanCentre(const std::vector<CellCoord>& cells) const;

  private:
    BlockController* MakeBlock(BlockShape shape);
    void DiscardBlocks();
};

}  // namespace Quillory
