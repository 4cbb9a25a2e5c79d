#pragma once
// The five tools, made by code once and shared, coloured by their vertices (draw them with a white
// material). Each stands about one cell tall. Pivots:
// - saw: the body's pivot is the blade's centre; the blade is a separate mesh, a disc in the local
//   y-z plane that spins about local x;
// - hammer: the end of the handle (the head is 1 unit up along +y), so a swing turns about x;
// - key: the middle of its shaft, the bow up, the bit down;
// - cooler: the centre of the canister's base, the nozzle pointing +z;
// - magnet: the middle of its bend, the poles pointing down (-y).
#include "engine/render/Mesh.h"

namespace Quillory {

class ToolModels {
  public:
    static engine::MeshPtr sawBody();
    static engine::MeshPtr sawBlade();
    static engine::MeshPtr hammer();
    static engine::MeshPtr key();
    static engine::MeshPtr cooler();
    static engine::MeshPtr magnet();
};

}  // namespace Quillory
