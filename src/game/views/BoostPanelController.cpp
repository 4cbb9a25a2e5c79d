/*
 * Runs the purchase of one tool in chosen counts. OnShow takes the pressed boost button as the
 * source of the unit price, and plus and minus then move boostAmount and currentPrice together by
 * one unit. After each of these steps Refresh writes both values to the labels and compares the
 * price with the balance to enable the purchase button. A purchase hands the price to the coin
 * manager and the count to the boost button, then deactivates the panel. OnShow has to come first,
 * since until then the price is zero and there is no button to credit.
 */
#include "game/views/BoostPanelController.h"

#include <string>

#include "engine/core/Object.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"
#include "game/views/BaseViewController.h"
#include "game/views/BoostButtonController.h"
#include "game/views/IconPicture.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

// Gives null both when the path has no child and when the child lacks a T, so callers need a
// single null check.
template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

// Falls back to the stored total when no CoinManager exists, so the panel can still judge a price.
std::int32_t Balance() {
    const CoinManager* coins = CoinManager::Instance();
    return coins ? coins->TotalCoins() : PlayerDataHandler::GetTotalCoin();
}

}  // namespace

// The purchase button's object is looked up twice: as a Button for presses and as a UiRect for the
// place where the spend text starts. A missing child leaves its reference null, and the later code
// skips that element.
void BoostPanelController::awake() {
    mainPanelTrans = Find<engine::ui::UiRect>(object(), "MainPanel");
    purchaseButton = Find<engine::ui::Button>(object(), "MainPanel/PurchaseButton");
    plusButton = Find<engine::ui::Button>(object(), "MainPanel/PlusButton");
    minusButton = Find<engine::ui::Button>(object(), "MainPanel/MinusButton");
    buttonTarget = Find<engine::ui::UiRect>(object(), "MainPanel/PurchaseButton");
    priceText = Find<engine::ui::Label>(object(), "MainPanel/PurchaseButton/PriceText");
    amountText = Find<engine::ui::Label>(object(), "MainPanel/AmountText");
    toolPicture = Find<IconPicture>(object(), "MainPanel/Icon/Picture");
    if (purchaseButton)
        purchaseButton->onClick.add([this] { OnClickPurchaseButton(); }, this);
    if (plusButton)
        plusButton->onClick.add([this] { OnClickPlusButton(); }, this);
    if (minusButton)
        minusButton->onClick.add([this] { OnClickMinusButton(); }, this);
    if (auto* close = Find<engine::ui::Button>(object(), "MainPanel/CloseButton"))
        close->onClick.add([this] { OnClickCloseButton(); }, this);
}

// Call this after each change of count or price, as nothing here watches the two fields. An exact
// match counts as enough: a balance of 100 still buys at a price of 100.
void BoostPanelController::Refresh() {
    if (priceText)
        priceText->text = std::to_string(currentPrice);
    if (amountText)
        amountText->text = "x" + std::to_string(boostAmount);
    if (purchaseButton)
        purchaseButton->interactable = Balance() >= currentPrice;
}

void BoostPanelController::OnShow(BoostButtonController* boostButton) {
    clickedButton = boostButton;
    currentPrice = boostButton ? boostButton->PurchasePrice() : 0;
    if (toolPicture && boostButton)
        toolPicture->SetIcon(BoostButtonController::IconName(boostButton->powerUpType));
    // On the panel itself, so closing the panel ends the scale.
    stopAllRoutines();
    if (mainPanelTrans)
        startRoutine(
            BaseViewController::CRScaleRect(mainPanelTrans.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f, {}));
    // The count goes back to 1 to match the single unit price set above. Minus starts disabled
    // because 1 is the lowest count.
    boostAmount = 1;
    if (plusButton)
        plusButton->interactable = true;
    if (minusButton)
        minusButton->interactable = false;
    Refresh();
}

void BoostPanelController::OnClickPlusButton() {
    ViewSounds::PlayButton();
    ++boostAmount;
    // Adding one unit keeps the price equal to count times unit price: at 50 a tool, two presses
    // of plus go from 50 to 150 for x3. The count may pass what the balance covers; Refresh then
    // disables the purchase button until minus brings the price down again.
    currentPrice += clickedButton ? clickedButton->PurchasePrice() : 0;
    if (minusButton)
        minusButton->interactable = true;
    Refresh();
}

void BoostPanelController::OnClickMinusButton() {
    ViewSounds::PlayButton();
    if (boostAmount <= 1)
        return;  // a disabled minus may still be pressed by code; the count stays at least 1
    --boostAmount;
    currentPrice -= clickedButton ? clickedButton->PurchasePrice() : 0;
    // Going from 2 to 1 disables minus again, and plus is what enables it.
    if (minusButton)
        minusButton->interactable = boostAmount > 1;
    Refresh();
}

void BoostPanelController::OnClickPurchaseButton() {
    // The button is disabled while the balance is short; a press that still arrives buys nothing.
    if (Balance() < currentPrice)
        return;
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->PlaySound(sounds->Rewarded());
    // The coins go through the manager with a 0.2 s delay, while the tools below are added at
    // once.
    if (CoinManager* coins = CoinManager::Instance())
        coins->RemoveTotalCoins(currentPrice, 0.2f);
    if (BoostButtonController* button = clickedButton.get())
        button->AddBoostAmount(boostAmount);
    if (IngameViewController* view = object().getComponentInParent<IngameViewController>()) {
        // The spend text starts at the screen position of the button's local origin, or at zero if
        // the button's rect is missing. It is read before the panel is deactivated.
        const glm::vec2 at =
            buttonTarget ? buttonTarget->frame().screenPoint(glm::vec2(0.0f)) : glm::vec2(0.0f);
        view->CreateMinusCoinEffect(currentPrice, at);
    }
    object().setActive(false);
}

void BoostPanelController::OnClickCloseButton() {
    ViewSounds::PlayButton();
    // Leaves the panel at scale zero, the same value from which OnShow starts its scaling.
    if (mainPanelTrans)
        mainPanelTrans->object().setLocalScale({0.0f, 0.0f, 0.0f});
    object().setActive(false);
}

}  // namespace Quillory
