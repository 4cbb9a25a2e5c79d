#pragma once
// The clock and the stars still reachable, fed every frame by the level clock.
//
// Children it expects: "TimeText", and the star slots "LeftStar", "LeftCover", "CenterStar",
// "CenterCover", "RightStar", "RightCover".
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"

namespace Quillory {

class StarPanelController : public engine::Component {
  public:
    // The time as minutes and seconds; 3 stars show all six pictures, 2 the left and centre pairs,
    // 1 the left pair, anything else none.
    void UpdateTime(float timeLeft);
    engine::ui::Label* TimeText() const { return timeText.get(); }
    // Left star, left cover, centre star, centre cover, right star, right cover.
    const std::array<engine::Ref<engine::Object>, 6>& Slots() const { return slots; }

  protected:
    void awake() override;

  private:
    engine::Ref<engine::ui::Label> timeText;
    std::array<engine::Ref<engine::Object>, 6> slots;
};

}  // namespace Quillory
