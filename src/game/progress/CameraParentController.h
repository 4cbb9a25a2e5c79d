#pragma once
// The camera rig of the play scene: places the main camera for the board's width and shakes the rig
// when the level clock runs out. One per play scene, on the rig node; the camera is usually a child
// of the rig (when `cam` is not set, the first camera below the rig, else the world's main camera).
//
// A shake that starts while another is running takes over from it and keeps the rig's resting
// place, and a rig disabled mid-shake is put back there, so a shake always ends where it began.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "game/progress/CameraConfig.h"

namespace Quillory {

class CameraParentController : public engine::Component {
  public:
    float shakeDuration = 0.5f;   // shake budget
    float shakeAmount = 0.25f;    // largest offset of one shake step, world units
    float decreaseFactor = 1.5f;  // budget used up per second
    std::vector<CameraConfig> cameraConfigs;
    engine::Ref<engine::Camera> cam;

    engine::Camera* MainCamera() const;
    engine::Object* CameraTrans() const;

    // Moves the camera to (its x, camYPos, camZPos) of the row framed for this board on this screen:
    // among the rows of the width, one of this height before one for every height (0), and of those
    // the one whose aspect is nearest the screen's (a row for any screen after every framed one);
    // the first such row wins. A height of 0 takes every row of the width alike. No row, no move.
    void SetCameraWithLevel(int gridWidth, int gridHeight = 0);
    void Shake(float delay);
    bool Shaking() const { return shakeOrigin_.has_value(); }

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;
    void onDisable() override;

  private:
    engine::Routine CRShake(float delay);

    std::optional<glm::vec3> shakeOrigin_;
    int shakeId_ = 0;
};

}  // namespace Quillory
