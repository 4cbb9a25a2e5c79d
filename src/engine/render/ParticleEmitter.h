#pragma once
// A burst of particles on an object (effects such as a sparkle where a piece leaves, or confetti).
// play() starts a burst from the object's position; the particles live on the CPU and are advanced
// in update(). The renderer draws live particles as camera-facing quads; headless, they are simply
// simulated, so tests can ask whether an effect played and how many particles it emitted.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ParticleEmitter : public Component {
  public:
    struct Settings {
        int burstCount = 24;
        float lifetime = 0.8f;  // seconds
        float speedMin = 1.5f;
        float speedMax = 3.5f;
        float sizeStart = 0.18f;
        float sizeEnd = 0.0f;
        float gravity = -6.0f;         // world units per second squared, along y
        float spreadDegrees = 180.0f;  // cone half-angle around +y; 180 = all directions
        glm::vec4 colorStart{1.0f};
        glm::vec4 colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
        bool randomHue = false;  // confetti: each particle takes a colour from `palette`
        std::vector<glm::vec4> palette;
    };
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec4 color{1.0f};
        float age = 0.0f;
        float size = 0.0f;
    };

    Settings settings;

    void play();
    void stop();
    // Reads the members of Settings by name ("burstCount", "lifetime", "colorStart": [r, g, b, a],
    // "palette": [[r, g, b, a], ...], ...); unknown members are ignored.
    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;
    bool isPlaying() const { return !particles_.empty(); }
    int playCount() const { return playCount_; }
    const std::vector<Particle>& particles() const { return particles_; }

  protected:
    void update(float dt) override;
    void onDisable() override { particles_.clear(); }

  private:
    std::vector<Particle> particles_;
    int playCount_ = 0;
};

}  // namespace engine
