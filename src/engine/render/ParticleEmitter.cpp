/*
 * Simulates bursts of particles and loads their settings from JSON. play() appends particles to a
 * list, update() ages and moves them and removes the expired ones, and stop() empties the list.
 * Size, gravity, lifetime and fading are read from the settings on every update, so changing those
 * also affects particles already in flight; direction and speed are fixed when a particle starts.
 */
#include "engine/render/ParticleEmitter.h"

#include <glm/gtc/constants.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/core/World.h"

namespace engine {

// Adds to particles still alive from earlier bursts rather than replacing them. The play count
// rises even when burstCount is 0.
void ParticleEmitter::play() {
    ++playCount_;
    Random& rnd = world().random();
    const glm::vec3 origin = object().position();
    const float cosLimit = std::cos(glm::radians(std::clamp(settings.spreadDegrees, 0.0f, 180.0f)));
    for (int i = 0; i < settings.burstCount; ++i) {
        // A direction inside the cone around +y, uniform on the sphere cap.
        const float cosT = 1.0f - rnd.value() * (1.0f - cosLimit);
        // Rounding can push the difference just below zero, which the square root couldn't take.
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = rnd.value() * glm::two_pi<float>();
        const glm::vec3 dir(sinT * std::cos(phi), cosT, sinT * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * rnd.range(settings.speedMin, settings.speedMax);
        p.size = settings.sizeStart;
        // With randomHue set and an empty palette the particle takes colorStart, and update() then
        // leaves that colour unfaded.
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
    // Keeps the division below valid for a lifetime of zero.
    const float life = std::max(settings.lifetime, 1e-3f);
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the new speed already counts in this step.
        p.velocity.y += settings.gravity * dt;
        p.position += p.velocity * dt;
        // Share of the life used up: age 0.4 of 0.8 gives 0.5, halfway from sizeStart to sizeEnd.
        const float f = std::min(p.age / life, 1.0f);
        p.size = settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * f;
        if (!settings.randomHue)
            p.color = settings.colorStart + (settings.colorEnd - settings.colorStart) * f;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= life; });
}

}  // namespace engine

namespace engine {

namespace {
// On failure, out may already hold the components read before the bad one.
bool readColor(const nlohmann::ordered_json& v, glm::vec4& out) {
    if (!v.is_array() || v.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number())
            return false;
        out[static_cast<glm::length_t>(i)] = v[i].get<float>();
    }
    return true;
}

// Initialising this constant runs the registration during program start-up, with no call from
// elsewhere.
const bool registered = [] {
    if (!ComponentRegistry::has("ParticleEmitter"))
        ComponentRegistry::add<ParticleEmitter>("ParticleEmitter");
    return true;
}();
}  // namespace

// Absent members keep their current values. Settings are written as they are read, so when a later
// member fails, the earlier ones stay changed.
bool ParticleEmitter::loadProperties(const nlohmann::ordered_json& p, std::string& error) {
    struct Number {
        const char* key;
        float* value;
    };
    const Number numbers[] = {{"lifetime", &settings.lifetime},
                              {"speedMin", &settings.speedMin},
                              {"speedMax", &settings.speedMax},
                              {"sizeStart", &settings.sizeStart},
                              {"sizeEnd", &settings.sizeEnd},
                              {"gravity", &settings.gravity},
                              {"spreadDegrees", &settings.spreadDegrees}};
    for (const Number& n : numbers) {
        if (!p.contains(n.key))
            continue;
        if (!p[n.key].is_number()) {
            error = fmt::format("\"{}\" must be a number", n.key);
            return false;
        }
        *n.value = p[n.key].get<float>();
    }
    if (p.contains("burstCount")) {
        // A number written as 24.0 is a floating-point value in JSON and is refused here.
        if (!p["burstCount"].is_number_integer() || p["burstCount"].get<int>() < 0) {
            error = "\"burstCount\" must be a whole number of at least 0";
            return false;
        }
        settings.burstCount = p["burstCount"].get<int>();
    }
    const std::pair<const char*, glm::vec4*> colors[] = {{"colorStart", &settings.colorStart},
                                                         {"colorEnd", &settings.colorEnd}};
    for (const auto& [key, color] : colors) {
        if (p.contains(key) && !readColor(p[key], *color)) {
            error = fmt::format("\"{}\" must be an array of four numbers", key);
            return false;
        }
    }
    if (p.contains("randomHue")) {
        if (!p["randomHue"].is_boolean()) {
            error = "\"randomHue\" must be true or false";
            return false;
        }
        settings.randomHue = p["randomHue"].get<bool>();
    }
    if (p.contains("palette")) {
        // A given palette replaces the old one; an empty array is accepted.
        settings.palette.clear();
        bool ok = p["palette"].is_array();
        for (std::size_t i = 0; ok && i < p["palette"].size(); ++i) {
            glm::vec4 v;
            ok = readColor(p["palette"][i], v);
            settings.palette.push_back(v);
        }
        if (!ok) {
            error = "\"palette\" must be an array of colours";
            return false;
        }
    }
    return true;
}

}  // namespace engine
