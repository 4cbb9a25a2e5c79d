#pragma once
// The revive offer (REVIVE_VIEW), shown when the level clock first runs out: the price in coins, a
// pulsing pay button, a countdown and a draining bar; paying continues the level, closing it or
// letting the bar run out ends it. A press without enough coins is ignored.
//
// Children it expects: "Panel/ReviveButton" (with "CostText"), "Panel/Slider" (a horizontally
// filled picture), "Panel/CountDownText", "Panel/CloseButton"; an opacity group on its own object.
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRect.h"
#include "game/views/BaseViewController.h"

namespace Quillory {

class ReviveViewController : public BaseViewController {
  public:
    static constexpr float StartDelay = 0.75f;

    ReviveViewController() { viewType = ViewType::REVIVE_VIEW; }

    void OnShow() override;
    void OnClose() override;
    void OnClickReviveButton();
    void OnClickCloseButton();

    engine::ui::Label* CountDownText() const { return countDownText.get(); }
    engine::ui::Label* CostText() const { return costText.get(); }
    engine::ui::Picture* ReviveSlider() const { return reviveSlider.get(); }
    engine::ui::UiRect* ReviveButtonTrans() const { return reviveButtonTrans.get(); }
    engine::ui::OpacityGroup* Group() const { return canvasGroup.get(); }

  protected:
    void awake() override;

  private:
    engine::Routine CRPulse();
    engine::Routine CRCountdownText(float waitTime);
    engine::Routine CRDrainBar(float waitTime);
    bool decided = false;

    engine::Ref<engine::ui::OpacityGroup> canvasGroup;
    engine::Ref<engine::ui::UiRect> reviveButtonTrans;
    engine::Ref<engine::ui::Picture> reviveSlider;
    engine::Ref<engine::ui::Label> countDownText;
    engine::Ref<engine::ui::Label> costText;
};

}  // namespace Quillory
