#pragma once
// Draws a mesh with a shared material at its object's transform. Per-object colours come from the
// property block (setPropertyBlock copies it); the renderer draws every MeshRenderer of one mesh
// and one material together, each with its own "_Color", whatever the number of objects.
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr meshData, MaterialPtr sharedMaterial)
        : mesh(std::move(meshData)), material(std::move(sharedMaterial)) {}

    MeshPtr mesh;
    MaterialPtr material;

    void setPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    void getPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    const MaterialPropertyBlock& propertyBlock() const { return block_; }
    bool hasPropertyBlock() const { return !block_.isEmpty(); }

    // The colour the object is drawn with: the block's value when it sets the property, else the
    // material's, else white.
    glm::vec4 color(std::string_view property = "_Color") const;

  private:
    MaterialPropertyBlock block_;
};

}  // namespace engine
