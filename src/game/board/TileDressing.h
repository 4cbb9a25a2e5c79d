#pragma once
// The floor tile template with its models: the board's bare tile (its floor, four borders and four
// corners as parts) dressed with the tile, border and corner meshes, each turned for its side, in
// shared materials. Hand it to the tile pool as its template.
#include "engine/core/World.h"

namespace Quillory {

class TileController;

class TileDressing {
  public:
    static TileController* BuildTemplate(engine::World& world);
};

}  // namespace Quillory
