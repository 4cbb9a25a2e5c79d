/*
 * Shows one of five explanation panels for the chosen tool and restarts the opening animation each
 * time. The chosen type stays stored for others to read, and the fade and the unfolding run side
 * by side as two routines of this component.
 */
#include "game/views/MessagePanelController.h"

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "game/views/BaseViewController.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

void MessagePanelController::awake() {
    canvasGroup = object().getComponent<engine::ui::OpacityGroup>();
    if (engine::Object* panel = object().find("Panel"))
        panelTrans = panel->getComponent<engine::ui::UiRect>();
    // The order is a contract: an index here is compared with the numeric value of PowerUpType, so
    // reordering either side alone would show the wrong panel.
    const char* names[5] = {"Panel/SawPanel", "Panel/HammerPanel", "Panel/KeyPanel", "Panel/CoolerPanel",
                            "Panel/MagnetPanel"};
    for (std::size_t i = 0; i < panels.size(); ++i)
        panels[i] = object().find(names[i]);
    if (engine::Object* close = object().find("Panel/CloseButton"))
        if (auto* button = close->getComponent<engine::ui::Button>())
            button->onClick.add([this] { OnClickCloseButton(); }, this);
}

engine::Object* MessagePanelController::ExplanationPanel(::Quillory::PowerUpType type) const {
    // A negative value turns into a huge unsigned one, so the single upper bound check rejects it
    // too.
    const auto i = static_cast<std::size_t>(type);
    return i < panels.size() ? panels[i].get() : nullptr;
}

void MessagePanelController::OnShow(::Quillory::PowerUpType type) {
    powerUpType = type;
    for (std::size_t i = 0; i < panels.size(); ++i)
        if (engine::Object* p = panels[i].get())
            p->setActive(i == static_cast<std::size_t>(type));
    // The unfolding runs on the prompt itself: hiding the prompt ends it, and showing it again
    // replaces the one still running.
    stopAllRoutines();
    // The start values are set directly, before the routines begin, so the panel does not depend
    // on their first step to be hidden.
    if (canvasGroup) {
        canvasGroup->alpha = 0.0f;
        startRoutine(BaseViewController::CRFadeInGroup(canvasGroup.get(), 0.5f, 0.0f, {}));
    }
    if (panelTrans) {
        panelTrans->object().setLocalScale({0.0f, 1.0f, 1.0f});
        startRoutine(BaseViewController::CRScaleRect(panelTrans.get(), {0.0f, 1.0f}, {1.0f, 1.0f}, 0.5f, {}));
    }
}

// Hiding leaves powerUpType unchanged, so the stored type alone does not tell whether the prompt
// is open.
void MessagePanelController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    object().setActive(false);
}

}  // namespace Quillory
