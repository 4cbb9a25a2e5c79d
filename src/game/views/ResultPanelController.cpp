/*
 * Finds the card's children once in awake, then rebuilds the card from the current play each time
 * OnShow runs. OnShow sets the outcome and the texts, hides the star slots left from an earlier
 * showing, and starts the fade and the unfolding together. On a win the end of the unfolding
 * starts the star sequence, so stars appear only on a card at full size. Every routine runs on
 * this component, which is why OnShow can stop them all before starting again.
 */
#include "game/views/ResultPanelController.h"

#include <algorithm>
#include <string>

#include "engine/core/Object.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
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
    const char* names[6] = {"LeftStar", "LeftCover", "CenterStar", "CenterCover", "RightStar", "RightCover"};
    // The order of the names is the slot index that CRStarSequence relies on: star i sits at 2 * i
    // and its cover at 2 * i + 1, so the centre pair is 2 and 3.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (engine::Object* o = object().find(std::string("Panel/") + names[i]))
            slots[i] = o->getComponent<engine::ui::UiRect>();
    if (engine::Object* o = object().find("Panel/AmountText"))
        amountText = o->getComponent<engine::ui::Label>();
    if (engine::Object* o = object().find("Panel/CoinsEarnedText"))
        coinsText = o->getComponent<engine::ui::Label>();
}

void ResultPanelController::OnShow() {
    const IngameManager* play = IngameManager::Instance();
    // Without a play manager this is false, so the card shows as failed.
    const bool won = play && play->IngameState() == IngameState::Ingame_CompleteLevel;
    if (levelCompleted)
        levelCompleted->setActive(won);
    if (levelFailed)
        levelFailed->setActive(!won);
    for (const auto& slot : slots)
        if (slot)
            slot->object().setActive(false);
    if (amountText && play)
        amountText->text = std::to_string(DeliveredCups(*play)) + "/" + std::to_string(play->TotalCupCount());
    // A win names the coins its pieces brought in; a failed level earned none worth naming.
    const std::int32_t earned = CoinManager::Instance() ? CoinManager::Instance()->CollectedCoins() : 0;
    if (engine::ui::Label* coins = coinsText.get()) {
        coins->text = "+" + std::to_string(earned) + (earned == 1 ? " coin" : " coins");
        coins->object().setActive(won);
    }
    // The entrance and the stars run on the panel itself: hiding it ends them.
    stopAllRoutines();
    startRoutine(BaseViewController::CRFadeInGroup(canvasGroup.get(), 0.5f, 0.0f, {}));
    const int stars = play ? play->CurrentStar() : 0;
    // The outcome and star count are captured by value, so the stars match the card as it was
    // filled even if the play state changes during the half second.
    startRoutine(BaseViewController::CRScaleRect(panelTrans.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f,
                                                 [this, won, stars] {
                                                     if (won)
                                                         startRoutine(CRStarSequence(stars));
                                                 }));
}

std::int32_t ResultPanelController::DeliveredCups(const IngameManager& play) {
    // The cups not lost to a burned block, less those still on the board.
    std::int32_t onBoard = 0;
    if (const GridManager* grid = play.GridManager())
        for (const PieceController* piece : grid->activePieces)
            if (piece)
                onBoard += static_cast<std::int32_t>(piece->GetAllCups().size());
    // With 40 cups in the current count and 12 on the board, 28 were delivered; the floor of 0
    // keeps a larger board count from showing as a negative number.
    return std::max(play.CurrentCupCount() - onBoard, 0);
}

engine::Routine ResultPanelController::CRStarSequence(int stars) {
    // Only 1 and 2 are taken as given; any other value, 0 included, plays three stars.
    const int count = stars == 1 ? 1 : stars == 2 ? 2 : 3;
    BaseViewController* view = object().getComponentInParent<BaseViewController>();
    for (int i = 0; i < count; ++i)
        if (engine::ui::UiRect* star = slots[static_cast<std::size_t>(2 * i)].get()) {
            // All the stars due are activated at scale zero before the first one grows, so none is
            // seen ahead of its turn.
            star->object().setActive(true);
            star->object().setLocalScale({0.0f, 0.0f, 0.0f});
        }
    for (int i = 0; i < count; ++i) {
        engine::ui::UiRect* star = slots[static_cast<std::size_t>(2 * i)].get();
        if (star && view)
            co_await BaseViewController::CRScaleRect(star, {0.0f, 0.0f}, {1.0f, 1.0f}, StarTime, {});
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->PlaySound(sounds->CountStar());
        // The cover waits for the star's scaling to end, as the co_await above holds the loop
        // until then.
        if (engine::ui::UiRect* cover = slots[static_cast<std::size_t>(2 * i + 1)].get())
            cover->object().setActive(true);
    }
}

}  // namespace Quillory
