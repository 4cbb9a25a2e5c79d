#pragma once
// The board's models, made by code once and shared (each call returns the same mesh): the four block
// shapes, the cup, the floor tile with its border and corner pieces, the door with its arrows and
// cup paths. Models are white or shades of grey where the object's "_Color" is meant to show, so one
// material serves every colour.
//
// Measures, for a cell spacing of 1 with the block object at y = 0.25 above the floor (y = 0):
// - Blocks fill their cell less a thin seam; at rotation 0 a cap opens towards +z (grid up) and a
//   corner joins +z and +x, so that neighbouring blocks of a piece meet edge to edge and the piece
//   reads as one shape. Each block has four cup anchors on its top.
// - A tile's top is the floor plane y = 0; its border piece runs along the cell's +z edge, its
//   corner piece sits at the (+x, +z) corner; turn them (90 per side) for the other sides.
// - A door stands at the centre of its border cell facing +z (outwards); its frame is at the cell's
//   outer edge: two posts and a sign board across them, above any block with its cups, its arrows
//   lying on the board pointing out; its four cup paths lead away from it.
#include <glm/vec3.hpp>

#include <array>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"

namespace Quillory {

class BoardModels {
  public:
    enum class Shape { Cross, Corner, Cap, Single };

    static engine::MeshPtr block(Shape shape);
    // A block joined to the blocks of its piece on the sides in `joins` (bits, in the block's local
    // space: 1 +z, 2 +x, 4 -z, 8 -x): on those sides its top runs flush into the neighbour's with no
    // seam; on the others it keeps the seam to whatever stands there and rounds its free corners.
    static engine::MeshPtr joinedBlock(int joins);
    // Where the four cups of a block sit, in the block's local space.
    static const std::array<glm::vec3, 4>& cupAnchors();
    static engine::MeshPtr cup();

    static engine::MeshPtr tile();
    static engine::MeshPtr tileBorder();
    static engine::MeshPtr tileCorner();

    static engine::MeshPtr door();
    // The arrow picture (white, pointing up the picture) and where the door's bottom, centre and top
    // arrows lie on its sign board, in the door's local space.
    static std::shared_ptr<const engine::Image> arrowSprite();
    static const std::array<glm::vec3, 3>& arrowPositions();
    // The four alternative cup paths, way points in flight order in the door's local space.
    static const std::array<std::vector<glm::vec3>, 4>& doorPaths();

    static constexpr float blockHeight = 0.30f;  // body from y = -0.22 to 0.08, local
    static constexpr float blockTop = 0.08f;
    // The door's sign board, in the door's local space: its top, its thickness and how far it
    // reaches, from inside the cell's outer edge to the edge of the frame.
    static constexpr float doorSignTop = 0.72f;
    static constexpr float doorSignThickness = 0.08f;
    static constexpr float doorSignInner = 0.42f;
    static constexpr float doorSignOuter = 0.63f;
};

}  // namespace Quillory
