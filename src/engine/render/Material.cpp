/*
 * Creates materials with a unique id each and looks up their colours by name.
 */
#include "engine/render/Material.h"

namespace engine {

namespace {
// Ids start at 1 and are not reused while the process runs.
std::uint64_t nextMaterialId() {
    static std::uint64_t counter = 0;
    return ++counter;
}
}  // namespace

Material::Material(std::string materialName, Shading materialShading)
    : name(std::move(materialName)), shading(materialShading), id_(nextMaterialId()) {
    // Set on construction, so getColor("_Color") finds a value and does not use its fallback.
    colors_["_Color"] = glm::vec4(1.0f);
}

glm::vec4 Material::getColor(std::string_view property, const glm::vec4& fallback) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? fallback : it->second;
}

std::shared_ptr<Material> Material::create(std::string materialName, Shading materialShading,
                                           const glm::vec4& color) {
    auto m = std::make_shared<Material>(std::move(materialName), materialShading);
    m->setColor("_Color", color);
    return m;
}

}  // namespace engine
