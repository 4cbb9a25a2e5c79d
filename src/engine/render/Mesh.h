#pragma once
// Triangle mesh data held on the CPU. Renderers upload a mesh on first use and again when `version`
// changes; `id` is unique per mesh for the life of the process, so backends can cache by it.
//
// Vertex colours multiply the material's (or the property block's) "_Color": models keep white where
// the object's colour shows as is, and shades of it for rims, grooves and highlights.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};
    glm::vec2 uv{0.0f};
};

class Mesh {
  public:
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, three per face
    std::uint64_t id = nextId();
    std::uint32_t version = 0;

    std::size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    // Appends another mesh (its indices shifted past this mesh's vertices).
    void append(const Mesh& other);
    // Axis-aligned bounds of the vertices; both zero for an empty mesh.
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;

  private:
    static std::uint64_t nextId();
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace engine
