#pragma once
// The floor of one board cell with its border decoration: edges where the board ends or a hole
// begins, corners where two such edges meet. Taken from the tile pool by the board build; never
// freed during a level.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/board/CellCoord.h"
#include "game/board/DoorSide.h"

namespace engine {
class World;
}

namespace Quillory {

class CellData;
class GridData;

class TileController : public engine::Component {
  public:
    // Configured on the template; every decoration is optional.
    engine::Ref<engine::Object> tileRoot;
    engine::Ref<engine::Object> topBorder, rightBorder, bottomBorder, leftBorder;
    engine::Ref<engine::Object> topLeftCorner, topRightCorner, bottomLeftCorner, bottomRightCorner;

    CellData* cellData = nullptr;  // owned by the board manager
    CellCoord gridPos;

    // Stores the cell and its coordinate, then decorates the tile for the grid.
    void OnInit(CellData* data, const GridData& gridData);
    // Floor only on enabled cells; a border where the neighbour on that side is outside the grid or
    // a hole; a corner where both neighbours of its two sides are. The tile alone switches its
    // parts: it remembers what it showed and leaves them be when a build asks for the same.
    void UpdateDecoration(const GridData& gridData);
    // Opens the border on the door's side; corners stay as they are.
    void DisableBorderForDoor(DoorSide side);

    // The default tile template: a "Tile" object with a floor, four edges and four corners as
    // children, the decorations wired into the component.
    static TileController* BuildTemplate(engine::World& world);

  private:
    static bool IsNeighbourAbsent(std::int32_t x, std::int32_t y, const GridData& grid);

    // The floor, the borders top, right, bottom, left, the corners top left, top right, bottom left,
    // bottom right: bit i of shown_ is part i as the tile last switched it.
    static constexpr int kParts = 9;
    std::uint16_t shown_ = 0;
    bool shownKnown_ = false;
};

}  // namespace Quillory
