#pragma once
// A material: which shading a surface gets, how it blends and its named colour properties
// ("_Color" for the surface colour; the background gradient reads "_TopColor" and "_BottomColor").
// Materials are shared between renderers (hold them through MaterialPtr); per-object colours go
// through a MaterialPropertyBlock on the renderer, never through a copy of the material.
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Overlay.h"

namespace engine {

enum class Shading {
    Lit,    // directional light plus ambient, vertex colour times "_Color"
    Unlit,  // vertex colour times "_Color" (times the texture when there is one)
};

enum class BlendMode {
    Opaque,
    Transparent,  // alpha blended, drawn after opaque surfaces, farthest first
    Additive,     // glows: added onto what is behind, after opaque surfaces
};

class Material {
  public:
    explicit Material(std::string name = "Material", Shading shading = Shading::Lit);

    std::string name;
    Shading shading = Shading::Lit;
    BlendMode blend = BlendMode::Opaque;
    std::shared_ptr<const Image> texture;  // optional; sampled with the mesh's uv
    // Surfaces with a higher queue are drawn later: transparent ones on top when at equal depth,
    // opaque ones after the lower queues whatever their depth (a floor after what stands on it, so
    // that what it hides behind them is not shaded first).
    int renderQueue = 0;

    void setColor(std::string_view property, const glm::vec4& color) {
        colors_[std::string(property)] = color;
    }
    // The property's value, or `fallback` when the material has none.
    glm::vec4 getColor(std::string_view property, const glm::vec4& fallback = glm::vec4(1.0f)) const;
    bool hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
    const std::map<std::string, glm::vec4, std::less<>>& colors() const { return colors_; }

    bool transparent() const { return blend != BlendMode::Opaque; }
    std::uint64_t id() const { return id_; }

    static std::shared_ptr<Material> create(std::string name, Shading shading = Shading::Lit,
                                            const glm::vec4& color = glm::vec4(1.0f));

  private:
    std::map<std::string, glm::vec4, std::less<>> colors_;
    std::uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
