/*
 * Decides which floor, border and corner parts of a board tile are visible, from the enabled state
 * of its cell and the four cells beside it. OnInit takes the cell's position and passes on to
 * UpdateDecoration, which packs the wanted parts into a bit mask and switches them when the mask
 * differs from the last one. DisableBorderForDoor opens one edge afterwards and has to keep that
 * mask in step.
 */
#include "game/board/TileController.h"

#include "engine/core/World.h"
#include "game/board/CellData.h"
#include "game/board/GridData.h"

namespace Quillory {

namespace {

void SetShown(const engine::Ref<engine::Object>& decoration, bool shown) {
    if (engine::Object* o = decoration.get())
        o->setActive(shown);
}

}  // namespace

void TileController::OnInit(CellData* data, const GridData& gridData) {
    cellData = data;
    // Without a cell the tile keeps the coordinate it had and is decorated for that.
    if (data)
        gridPos = data->position;
    UpdateDecoration(gridData);
}

bool TileController::IsNeighbourAbsent(std::int32_t x, std::int32_t y, const GridData& grid) {
    // The bounds test comes first, so IsEnabled is not asked about a neighbour such as x = -1.
    return !grid.IsValidPosition(x, y) || !grid.IsEnabled(x, y);
}

void TileController::UpdateDecoration(const GridData& gridData) {
    const std::int32_t x = gridPos.x;
    const std::int32_t y = gridPos.y;
    const bool enabled = gridData.IsEnabled(x, y);
    const bool top = enabled && IsNeighbourAbsent(x, y + 1, gridData);
    const bool right = enabled && IsNeighbourAbsent(x + 1, y, gridData);
    const bool bottom = enabled && IsNeighbourAbsent(x, y - 1, gridData);
    const bool left = enabled && IsNeighbourAbsent(x - 1, y, gridData);
    const bool wanted[kParts] = {enabled,     top,          right,          bottom,         left,
                                 top && left, top && right, left && bottom, right && bottom};
    // Bit i stands for wanted[i]. An enabled cell with only its top and left neighbours absent
    // sets bits 0, 1, 4 and 5: 1 + 2 + 16 + 32 = 51.
    std::uint16_t mask = 0;
    for (int i = 0; i < kParts; ++i)
        mask = static_cast<std::uint16_t>(mask | (wanted[i] ? 1u << i : 0u));
    // A tile built again for a cell that looks the same (a restart, most of a board) touches
    // none of its parts.
    if (shownKnown_ && mask == shown_)
        return;
    // Must stay in the same order as wanted and the bits of shown_.
    const engine::Ref<engine::Object>* parts[kParts] = {
        &tileRoot,      &topBorder,      &rightBorder,      &bottomBorder,     &leftBorder,
        &topLeftCorner, &topRightCorner, &bottomLeftCorner, &bottomRightCorner};
    for (int i = 0; i < kParts; ++i)
        SetShown(*parts[i], wanted[i]);
    shown_ = mask;
    // A hole's mask is 0, the same as the initial shown_; this flag makes the first build switch
    // the parts off all the same.
    shownKnown_ = true;
}

void TileController::DisableBorderForDoor(DoorSide side) {
    int part = 0;
    switch (side) {
        case DoorSide::Top:
            SetShown(topBorder, false);
            part = 1;
            break;
        case DoorSide::Right:
            SetShown(rightBorder, false);
            part = 2;
            break;
        case DoorSide::Bottom:
            SetShown(bottomBorder, false);
            part = 3;
            break;
        case DoorSide::Left:
            SetShown(leftBorder, false);
            part = 4;
            break;
    }
    // Records the opened edge, so 51 becomes 49 for the top. Otherwise a later build wanting that
    // border would find an equal mask, return early and leave it open.
    shown_ = static_cast<std::uint16_t>(shown_ & ~(1u << part));
}

TileController* TileController::BuildTemplate(engine::World& world) {
    engine::Object* tile = world.createObject("Tile");
    auto* controller = tile->addComponent<TileController>();
    auto part = [&](const char* name, glm::vec3 local) {
        engine::Object* o = world.createObject(name, tile);
        o->setLocalPosition(local);
        return engine::Ref<engine::Object>(o);
    };
    // The cell spans -0.5..0.5 on x and z around the tile; top is +z, right is +x.
    controller->tileRoot = part("Floor", {0.0f, 0.0f, 0.0f});
    controller->topBorder = part("TopBorder", {0.0f, 0.0f, 0.5f});
    controller->rightBorder = part("RightBorder", {0.5f, 0.0f, 0.0f});
    controller->bottomBorder = part("BottomBorder", {0.0f, 0.0f, -0.5f});
    controller->leftBorder = part("LeftBorder", {-0.5f, 0.0f, 0.0f});
    controller->topLeftCorner = part("TopLeftCorner", {-0.5f, 0.0f, 0.5f});
    controller->topRightCorner = part("TopRightCorner", {0.5f, 0.0f, 0.5f});
    controller->bottomLeftCorner = part("BottomLeftCorner", {-0.5f, 0.0f, -0.5f});
    controller->bottomRightCorner = part("BottomRightCorner", {0.5f, 0.0f, -0.5f});
    return controller;
}

}  // namespace Quillory
