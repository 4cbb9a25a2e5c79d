#pragma once
// Screen-space drawing handed from the UI toolkit to the renderer. Each frame the UI fills one layer
// per canvas (sorted by sortingOrder, lowest drawn first, all above the 3D scene); the renderer draws
// the layers after the scene and clears the queue. Headless, the queue is simply what would be drawn.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// An RGBA8 picture held on the CPU; the renderer uploads it on first use and again when `version`
// changes. `id` is unique per image for the life of the process.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint64_t id = nextId();
    std::uint32_t version = 0;
    bool linearFilter = true;

    static std::uint64_t nextId() {
        static std::uint64_t counter = 0;
        return ++counter;
    }
};

struct OverlayQuad {
    glm::vec2 corners[4];  // pixels, bottom-left origin: bottom-left, bottom-right, top-right, top-left
    glm::vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    glm::vec4 color{1.0f};
    // Shaded: `color` at the bottom corners, `topColor` at the top ones, and in between the colour
    // runs smoothly from one to the other (a gradient in one quad).
    bool shaded = false;
    glm::vec4 topColor{1.0f};
    std::shared_ptr<const Image> texture;  // absent: plain colour
    bool clipped = false;
    glm::vec4 clipRect{0.0f};  // x0, y0, x1, y1 in pixels
};

struct OverlayLayer {
    int sortingOrder = 0;
    std::vector<OverlayQuad> quads;
};

class OverlayQueue {
  public:
    OverlayLayer& layer(int sortingOrder) {
        layers_.push_back({sortingOrder, {}});
        return layers_.back();
    }
    const std::vector<OverlayLayer>& layers() const { return layers_; }
    void clear() { layers_.clear(); }

    static std::unique_ptr<OverlayQueue> createDefault() { return std::make_unique<OverlayQueue>(); }

  private:
    std::vector<OverlayLayer> layers_;
};

}  // namespace engine
