#pragma once
// One frame as the renderer will draw it, built from the world by FrameBuilder and handed to a
// backend: the headless backend keeps it for tests, the GLES backend submits it. Draw order:
// background, opaque batches, transparent meshes (farthest first), quads (sprites, lines,
// particles; farthest first), then the overlay layers by ascending sortingOrder.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"

namespace engine {

class Object;

struct DrawInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};  // the effective "_Color" of the object
    const Object* object = nullptr;
};

// One draw call: a mesh with a material, once per instance.
struct MeshBatch {
    MeshPtr mesh;
    std::shared_ptr<const Material> material;
    std::vector<DrawInstance> instances;
    float depth = 0.0f;  // view depth (transparent batches only)
};

struct QuadVertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

enum class QuadKind { Sprite, Line, Particle };

// Camera-space sorted quads sharing one texture and blend mode; four vertices per quad, in the order
// bottom-left, bottom-right, top-right, top-left.
struct QuadBatch {
    QuadKind kind = QuadKind::Sprite;
    std::shared_ptr<const Image> texture;  // absent: plain colour (particles: a soft round dot)
    BlendMode blend = BlendMode::Transparent;
    std::vector<QuadVertex> vertices;
    float depth = 0.0f;
    std::size_t quadCount() const { return vertices.size() / 4; }
};

struct LightData {
    glm::vec3 direction{0.3f, -0.8f, 0.5f};  // travel direction, normalised
    glm::vec3 color{1.0f};
    float intensity = 0.75f;
    glm::vec3 ambient{0.45f, 0.47f, 0.52f};
};

struct RenderFrame {
    int width = 0;
    int height = 0;
    bool hasCamera = false;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasGradient = false;
    glm::vec4 gradientTop{1.0f};
    glm::vec4 gradientBottom{1.0f};
    LightData light;

    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> transparent;
    std::vector<QuadBatch> quads;
    std::vector<OverlayLayer> overlay;

    // Draw calls the frame costs: one per batch and overlay layer, plus the background.
    int drawCalls() const;
    // Every mesh instance of the frame (opaque and transparent).
    std::size_t meshInstanceCount() const;
    // The instance drawn for an object, or absent.
    const DrawInstance* instanceOf(const Object* object) const;
    const MeshBatch* batchOf(const Object* object) const;
};

// Where two frames differ on screen: nowhere, only inside `areas`, or anywhere (a change of camera,
// light, background, size, of what is drawn with what, or of how many meshes and overlay quads are
// drawn). A mesh instance, world quad or overlay quad that moved or changed colour damages the
// screen bounds of both its places, with a pixel of margin; areas that overlap or nearly touch are
// merged, and at most kMostAreas are kept (the two whose union grows least merge first). Meshes and
// images are compared as objects: one changed in place (a new version) is for the caller to notice,
// as what it uploaded tells it.
struct FrameDamage {
    enum class Kind { None, Area, Whole };
    static constexpr std::size_t kMostAreas = 8;
    Kind kind = Kind::None;
    std::vector<glm::ivec4> areas;  // pixels, bottom-left origin: x0, y0 inclusive, x1, y1 exclusive
    static std::vector<glm::ivec4> merged(std::vector<glm::ivec4> areas);
    // The pixels around the bounds lo..hi (with a pixel of margin for edges that round outwards),
    // clipped to a width x height screen; empty (x1 <= x0 or y1 <= y0) when nothing of it is on it.
    static glm::ivec4 areaAround(glm::vec2 lo, glm::vec2 hi, int width, int height);
};
FrameDamage damageBetween(const RenderFrame& before, const RenderFrame& after);

}  // namespace engine
