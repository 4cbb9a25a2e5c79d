#pragma once
// One level dot on the map: its number, the unlocked or locked look, the stars earned and the path
// line to the next dot. Locked dots (above the stored current level) switch their hit volume off,
// so a tap can never reach them.
//
// The dot's object holds the hit volume; its first child ("Visual") is the part the map scales to
// focus a dot, holding "Active", "Disable", "LeftStar", "CenterStar" and "RightStar"; "Line" is
// the path line (a unit-length model along its forward axis). The number is a screen label that
// follows the dot (the world has no text of its own), made under the scene's "MapLabels" canvas.
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Label.h"

namespace Quillory {

class LevelItemController : public engine::Component {
  public:
    static constexpr const char* LabelCanvasName = "MapLabels";
    // The visual's scale at which the number label is drawn at its authored size.
    static constexpr float LabelReferenceScale = 0.01f;

    glm::vec4 activeColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 disableColor{0.5f, 0.5f, 0.5f, 1.0f};

    std::int32_t Level() const { return level_; }
    void OnInit(std::int32_t level);
    // Points the path line at `next` and stretches it to the distance; without a next dot the line
    // is hidden.
    void CacheNextLevel(LevelItemController* next);
    // Puts the number label over the dot as `camera` sees it (the map calls it after each move).
    void PlaceLabel(const engine::Camera* camera);

    bool IsLocked() const { return locked_; }
    engine::Object* visual() const { return visual_.get(); }
    engine::Object* activeTrans() const { return activeTrans_.get(); }
    engine::Object* disableTrans() const { return disableTrans_.get(); }
    engine::Object* lineTrans() const { return lineTrans_.get(); }
    engine::SphereCollider* hitVolume() const { return collider_.get(); }
    engine::ui::Label* levelText() const { return levelText_.get(); }
    engine::MeshRenderer* leftStar() const { return stars_[0].get(); }
    engine::MeshRenderer* centerStar() const { return stars_[1].get(); }
    engine::MeshRenderer* rightStar() const { return stars_[2].get(); }

  protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    void ColorStar(int index, const glm::vec4& color);

    std::int32_t level_ = 0;
    bool locked_ = false;
    engine::Ref<engine::Object> visual_;
    engine::Ref<engine::Object> activeTrans_;
    engine::Ref<engine::Object> disableTrans_;
    engine::Ref<engine::Object> lineTrans_;
    engine::Ref<engine::SphereCollider> collider_;
    engine::Ref<engine::ui::Label> levelText_;
    engine::Ref<engine::MeshRenderer> stars_[3];
};

}  // namespace Quillory
