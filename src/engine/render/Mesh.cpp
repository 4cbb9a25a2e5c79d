/*
 * Joins meshes and measures their bounds by walking the vertices on each call.
 */
#include "engine/render/Mesh.h"

#include <glm/common.hpp>

namespace engine {

std::uint64_t Mesh::nextId() {
    static std::uint64_t counter = 0;
    return ++counter;
}

void Mesh::append(const Mesh& other) {
    // Taken before the insert: appended to a mesh of 4 vertices, index 0 becomes 4.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    indices.reserve(indices.size() + other.indices.size());
    for (std::uint32_t i : other.indices)
        indices.push_back(base + i);
}

glm::vec3 Mesh::boundsMin() const {
    if (vertices.empty())
        return glm::vec3(0.0f);
    // Starting from a real vertex matters, as starting from zero would stretch the box to the
    // origin.
    glm::vec3 m = vertices.front().position;
    for (const Vertex& v : vertices)
        m = glm::min(m, v.position);
    return m;
}

glm::vec3 Mesh::boundsMax() const {
    if (vertices.empty())
        return glm::vec3(0.0f);
    glm::vec3 m = vertices.front().position;
    for (const Vertex& v : vertices)
        m = glm::max(m, v.position);
    return m;
}

}  // namespace engine
