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

// The bar fades out and its buttons stop taking presses, but it still catches the pointer, so the
// release of the press that opened the prompt never reaches the board as a tap for the tool.
void MessagePanelController::onEnable() {
    if (engine::Object* bar = coveredBar.get()) {
        auto* group = bar->getComponent<engine::ui::OpacityGroup>();
        if (!group)
            group = bar->addComponent<engine::ui::OpacityGroup>();
        group->alpha = 0.0f;
        group->interactable = false;
    }
}

void MessagePanelController::onDisable() {
    if (engine::Object* bar = coveredBar.get())
        if (auto* group = bar->getComponent<engine::ui::OpacityGroup>()) {
            group->alpha = 1.0f;
            group->interactable = true;
        }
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
