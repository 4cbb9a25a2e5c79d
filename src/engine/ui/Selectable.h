#pragma once
// Base of the pressable widgets: the interactable flag and the colour tint of the target graphic for
// the states normal, highlighted (pointer over), pressed (pressed while over) and disabled (not
// interactable, or an opacity group above refuses interaction). A state change fades the tint from
// its current value to the new state's colour over fadeDuration seconds of frame time (at once for 0).
#include <glm/vec4.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

struct ColorTints {
    glm::vec4 normal{1.0f};
    glm::vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float fadeDuration = 0.1f;

    glm::vec4 forState(SelectionState s) const;
};

class Selectable : public Component, public PointerHandler {
  public:
    bool interactable = true;
    bool tintEnabled = true;
    ColorTints colors;

    // The graphic tinted; by default the first graphic on this element.
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* graphic);

    bool isInteractable() const;
    SelectionState currentState() const;
    glm::vec4 currentTint() const { return tint_; }
    bool pointerInside() const { return inside_; }
    bool pointerDown() const { return down_; }

    // The event dispatcher's selection (a press on this element, a press elsewhere).
    virtual void onSelect() {}
    virtual void onDeselect() {}

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointer(PointerEventKind kind, const PointerEvent& event) override;

  protected:
    void onEnable() override;
    void onDisable() override;
    void update(float dt) override;
    // Reads "interactable", "colors" {normal, highlighted, pressed, disabled, fadeDuration} and
    // "targetGraphic" (a path below this element; "" for the element itself).
    bool loadSelectableProperties(const Json& props, std::string& error);
    // A component found by a path below this element; resolved when first needed.
    Object* findRelative(const std::string& path) const;

  private:
    void applyTint();

    Ref<Graphic> target_;
    std::string targetPath_;
    bool inside_ = false;
    bool down_ = false;
    SelectionState shown_ = SelectionState::Normal;
    glm::vec4 tint_{1.0f};
    glm::vec4 fadeFrom_{1.0f};
    float fadeElapsed_ = 0.0f;
    bool fading_ = false;
};

}  // namespace engine::ui
