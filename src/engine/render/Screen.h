#pragma once
// The size of the drawable area in pixels, kept current by the platform (window resize, rotation).
// Headless default: a portrait 540 x 960 phone screen.
#include <memory>

namespace engine {

struct Screen {
    int width = 540;
    int height = 960;
    float pixelRatio = 1.0f;  // drawable pixels per window unit (high-DPI displays)

    float aspect() const {
        return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    }
    static std::unique_ptr<Screen> createDefault() { return std::make_unique<Screen>(); }
};

}  // namespace engine
