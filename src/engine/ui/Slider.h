#pragma once
// A slider between minValue and maxValue (whole numbers when asked). Pressing or dragging sets the
// value from the pointer's place along the slider (the handle's area when there is a handle, else
// the fill's area, else the slider's own rectangle), from the first pixel of a drag. The fill
// rectangle spans from the start to the value, the handle sits at the value.
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class UiRect;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);  // clamped (and rounded); onValueChanged when it changed
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n) { setValue(minValue + (maxValue - minValue) * n); }

    UiRect* fillRect() const;
    UiRect* handleRect() const;
    void setFillRect(UiRect* r);
    void setHandleRect(UiRect* r);
    // Places the fill and the handle for the current value.
    void updateVisuals();

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointer(PointerEventKind kind, const PointerEvent& event) override;
    bool usesDragThreshold() const override { return false; }
    bool loadProperties(const Json& props, std::string& error) override;

  protected:
    void onEnable() override;

  private:
    float clampValue(float v) const;
    void setFromPointer(glm::vec2 screen);
    UiRect* rectAt(const std::string& path, const Ref<UiRect>& direct) const;

    float value_ = 0.0f;
    Ref<UiRect> fill_;
    Ref<UiRect> handle_;
    std::string fillPath_;
    std::string handlePath_;
};

}  // namespace engine::ui
