#include "engine/render/ParticleEmitter.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

void ParticleEmitter::play() {
    ++playCount_;
    Random& rnd = world().random();
    const glm::vec3 origin = object().position();
    const float cosLimit = std::cos(glm::radians(std::clamp(settings.spreadDegrees, 0.0f, 180.0f)));
    for (int i = 0; i < settings.burstCount; ++i) {
        // A direction inside the cone around +y, uniform on the sphere cap.
        const float cosT = 1.0f - rnd.value() * (1.0f - cosLimit);
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = rnd.value() * glm::two_pi<float>();
        const glm::vec3 dir(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * rnd.range(settings.speedMin, settings.speedMax);
        p.size = settings.sizeStart;
        p.color = settings.randomHue && !settings.palette.empty()
                      ? settings.palette[static_cast<std::size_t>(
                            rnd.rangeExclusive(0, static_cast<int>(settings.palette.size())))]
                      : settings.colorStart;
        particles_.push_back(p);
    }
}

void ParticleEmitter::stop() {
    particles_.clear();
}

void ParticleEmitter::update(float dt) {
    if (particles_.empty())
        return;
    const float life = std::max(settings.lifetime, 1e-3f);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y += settings.gravity * dt;
        p.position += p.velocity * dt;
        const float f = std::min(p.age / life, 1.0f);
        p.size = settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * f;
        if (!settings.randomHue)
            p.color = settings.colorStart + (settings.colorEnd - settings.colorStart) * f;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= life; });
}

}  // namespace engine
