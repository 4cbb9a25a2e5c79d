/*
 * Looks up the card's parts once in awake; each OnShow then resets them, fills in the result and
 * plays the entrance. The stars hang on the end of the scaling routine: its callback starts
 * CRStarSequence, and only for a won level.
 */
#include "game/views/ResultPanelController.h"

#include <string>

#include "engine/core/Object.h"
#include "game/play/IngameManager.h"
#include "game/progress/SoundManager.h"
#include "game/views/BaseViewController.h"

namespace Quillory {

void ResultPanelController::awake() {
    if (engine::Object* panel = object().find("Panel")) {
        panelTrans = panel->getComponent<engine::ui::UiRect>();
        canvasGroup = panel->getComponent<engine::ui::OpacityGroup>();
    }
    levelFailed = object().find("Panel/LevelFailed");
    levelCompleted = object().find("Panel/LevelCompleted");
    // The order fixes the slot numbers: star i sits at 2 * i and its cover at 2 * i + 1, as
    // CRStarSequence expects, so the centre pair is slots 2 and 3.
    const char* names[6] = {"LeftStar", "LeftCover", "CenterStar", "CenterCover", "RightStar", "RightCover"};
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (engine::Object* o = object().find(std::string("Panel/") + names[i]))
            slots[i] = o->getComponent<engine::ui::UiRect>();
    if (engine::Object* o = object().find("Panel/AmountText"))
        amountText = o->getComponent<engine::ui::Label>();
}

void ResultPanelController::OnShow() {
    const IngameManager* play = IngameManager::Instance();
    // Without a manager, or in a state other than the completed one, the card shows as failed.
    const bool won = play && play->IngameState() == IngameState::Ingame_CompleteLevel;
    if (levelCompleted)
        levelCompleted->setActive(won);
    if (levelFailed)
        levelFailed->setActive(!won);
    // Stars and covers from an earlier showing are put away here, since the sequence only switches
    // parts on.
    for (const auto& slot : slots)
        if (slot)
            slot->object().setActive(false);
    if (amountText && play)
        amountText->text =
            std::to_string(play->CurrentCupCount()) + "/" + std::to_string(play->TotalCupCount());
    // The entrance and the stars run on the panel itself: hiding it ends them.
    stopAllRoutines();
    startRoutine(BaseViewController::CRFadeInGroup(canvasGroup.get(), 0.5f, 0.0f, {}));
    const int stars = play ? play->CurrentStar() : 0;
    // The stars wait for the card's half-second scaling to end; their number is read beforehand
    // and carried into the callback.
    startRoutine(BaseViewController::CRScaleRect(panelTrans.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f,
                                                 [this, won, stars] {
                                                     if (won)
                                                         startRoutine(CRStarSequence(stars));
                                                 }));
}

engine::Routine ResultPanelController::CRStarSequence(int stars) {
    const int count = stars == 1 ? 1 : stars == 2 ? 2 : 3;
    BaseViewController* view = object().getComponentInParent<BaseViewController>();
    // The stars to be shown are all switched on at zero scale beforehand, so each is unseen until
    // its turn to grow.
    for (int i = 0; i < count; ++i)
        if (engine::ui::UiRect* star = slots[static_cast<std::size_t>(2 * i)].get()) {
            star->object().setActive(true);
            star->object().setLocalScale({0.0f, 0.0f, 0.0f});
        }
    for (int i = 0; i < count; ++i) {
        engine::ui::UiRect* star = slots[static_cast<std::size_t>(2 * i)].get();
        // Awaiting the scaling is what keeps the stars one after another.
        if (star && view)
            co_await BaseViewController::CRScaleRect(star, {0.0f, 0.0f}, {1.0f, 1.0f}, StarTime, {});
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->PlaySound(sounds->CountStar());
        if (engine::ui::UiRect* cover = slots[static_cast<std::size_t>(2 * i + 1)].get())
            cover->object().setActive(true);
    }
}

}  // namespace Quillory
