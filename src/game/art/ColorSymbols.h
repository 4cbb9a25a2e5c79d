#pragma once
// The colour-blind aid's symbols, one per puzzle colour (by its stored number 0..8): disc, square,
// triangle, star, diamond, plus, heart, two bars and ring. Each is a flat model made by code once and
// shared, lying in the x-z plane facing up (+y), about one unit across, centred on the origin, its top
// towards +z (grid up): a white face over a dark border, so that it reads on every colour. Coloured by
// its vertices: draw it with a white material, scaled to the size wanted.
#include "engine/render/Mesh.h"

namespace Quillory {

class ColorSymbols {
  public:
    static constexpr int count = 9;
    static constexpr int starIndex = 3;  // yellow's; the level map's stars take its shape too
    // The symbol of puzzle colour `index`; absent for anything else (no colour).
    static engine::MeshPtr mesh(int index);
    // "Disc", "Square", ... for the colour's symbol; "" for anything else.
    static const char* name(int index);
};

}  // namespace Quillory
