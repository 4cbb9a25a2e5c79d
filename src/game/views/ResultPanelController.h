#pragma once
// The result card of the end-game view: completed or failed, the cups delivered through the doors
// against the level's total (a saw's cut keeps the total), on a win the coins the attempt earned and
// the stars earned popping in one after another (0.2 s each, a countStar sound each).
//
// Children it expects: "Panel" with "LevelFailed", "LevelCompleted", "LeftStar", "LeftCover",
// "CenterStar", "CenterCover", "RightStar", "RightCover", "AmountText", "CoinsEarnedText"; an
// opacity group on "Panel".
#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/UiRect.h"

namespace Quillory {

class ResultPanelController : public engine::Component {
  public:
    static constexpr float StarTime = 0.2f;

    void OnShow();

    engine::Object* LevelFailed() const { return levelFailed.get(); }
    engine::Object* LevelCompleted() const { return levelCompleted.get(); }
    engine::ui::Label* AmountText() const { return amountText.get(); }
    engine::ui::Label* CoinsEarnedText() const { return coinsText.get(); }
    // The cups that left through their doors in this attempt.
    static std::int32_t DeliveredCups(const class IngameManager& play);
    // Left star, left cover, centre star, centre cover, right star, right cover.
    const std::array<engine::Ref<engine::ui::UiRect>, 6>& Slots() const { return slots; }

  protected:
    void awake() override;

  private:
    engine::Routine CRStarSequence(int stars);

    engine::Ref<engine::ui::UiRect> panelTrans;
    engine::Ref<engine::ui::OpacityGroup> canvasGroup;
    engine::Ref<engine::Object> levelFailed;
    engine::Ref<engine::Object> levelCompleted;
    std::array<engine::Ref<engine::ui::UiRect>, 6> slots;
    engine::Ref<engine::ui::Label> amountText;
    engine::Ref<engine::ui::Label> coinsText;
};

}  // namespace Quillory
