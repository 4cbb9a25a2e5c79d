#pragma once
// The tool prompt: it explains the armed tool and, while it is shown, the next tap on the board
// applies that tool (the play controller reads PowerUpType). Unfolds sideways as it fades in.
//
// Children it expects: "Panel" with "SawPanel", "HammerPanel", "KeyPanel", "CoolerPanel",
// "MagnetPanel" and "CloseButton"; an opacity group on its own object.
//
// It stands where the tool bar is, so it never covers the board or its tool's target: the bar
// (`coveredBar`) fades out and takes no presses while the prompt is shown, and comes back when it
// goes.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/UiRect.h"
#include "game/board/PowerUpType.h"

namespace Quillory {

class MessagePanelController : public engine::Component {
  public:
    ::Quillory::PowerUpType PowerUpType() const { return powerUpType; }
    void OnShow(::Quillory::PowerUpType type);
    void OnClickCloseButton();
    // The explanation panel of a tool, or absent.
    engine::Object* ExplanationPanel(::Quillory::PowerUpType type) const;

    engine::Ref<engine::Object> coveredBar;

  protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

  private:
    engine::Ref<engine::ui::OpacityGroup> canvasGroup;
    engine::Ref<engine::ui::UiRect> panelTrans;
    std::array<engine::Ref<engine::Object>, 5> panels;
    ::Quillory::PowerUpType powerUpType = ::Quillory::PowerUpType::Saw;
};

}  // namespace Quillory
