#pragma once
// A pressable button: onClick runs when a press that began on it is released over it while it is
// interactable (a drag taken by a scroll view around it cancels the click).
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button : public Selectable {
  public:
    Event<> onClick;

    // Clicks as a press would (nothing when not interactable).
    void click();

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointer(PointerEventKind kind, const PointerEvent& event) override;
    bool loadProperties(const Json& props, std::string& error) override {
        return loadSelectableProperties(props, error);
    }
};

}  // namespace engine::ui
