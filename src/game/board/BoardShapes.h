#pragma once
// The plain shapes the default board templates are drawn with (a soft block, a cup, a door frame)
// and the one white material they share; each renderer takes its colour from its property block.
// Made once per process on first use.
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Quillory {

class BoardShapes {
  public:
    static const engine::MeshPtr& BlockMesh();
    static const engine::MeshPtr& CupMesh();
    static const engine::MeshPtr& DoorMesh();
    static const engine::MaterialPtr& SharedMaterial();
};

}  // namespace Quillory
