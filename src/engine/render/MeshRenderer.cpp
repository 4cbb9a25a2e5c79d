/*
 * Resolves a drawing colour by name, letting per-object values override the shared material.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

glm::vec4 MeshRenderer::color(std::string_view property) const {
    if (auto c = block_.getColor(property))
        return *c;
    return material ? material->getColor(property) : glm::vec4(1.0f);
}

}  // namespace engine
