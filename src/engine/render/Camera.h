#pragma once
// A perspective (or orthographic) camera on an object. It looks along its object's forward (+z) with
// the object's up; +x of the view is to the right on screen (a left-handed view, so that a board laid
// out with x to the right and z away from the player reads as authored). Screen points are pixels
// of the Screen service with the origin at the bottom left.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ray.h"

namespace engine {

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    bool isMain = true;             // candidate for Camera::main
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;  // for the current screen's aspect
    glm::mat4 projectionMatrix(float aspect) const;
    glm::vec2 screenSize() const;

    // The ray from the camera through a screen point; its origin lies on the near plane.
    Ray screenPointToRay(glm::vec2 screenPoint) const;
    // x, y: screen pixels; z: distance in front of the camera along its forward axis.
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 screenToWorldPoint(const glm::vec3& screen) const;

    // The first enabled camera marked isMain in the world, or absent. Looks through the world's
    // live cameras only (objects are walked when several qualify, to keep the hierarchy order).
    static Camera* main(World& world);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
