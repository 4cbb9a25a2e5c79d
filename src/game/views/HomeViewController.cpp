/*
 * Runs the home screen: its entry animation, the level badge, the coin total and the buttons for
 * play, shop and settings. awake looks up the children and wires the buttons once, while OnShow
 * and OnClose run on each visit. OnShow slides and scales the parts in and subscribes to balance
 * changes; OnClose resets the parts to their hidden state, unsubscribes and deactivates the view.
 * Between the two, the coin label follows the manager's event.
 */
#include "game/views/HomeViewController.h"

#include <algorithm>

#include <string>

#include "engine/core/World.h"
#include "engine/system/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRect.h"
#include "game/art/StoreIcons.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/views/SceneNames.h"
#include "game/views/SettingPanelController.h"
#include "game/views/ViewManager.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

using engine::ui::Button;
using engine::ui::Label;
using engine::ui::UiRect;

// The references may be null if the view asset lacks a child, so users check them or pass them on
// to the animation helpers. Button handlers are added here and not in OnShow, or each visit would
// add another and one press would act several times.
void HomeViewController::awake() {
    topPanelTrans_ = ChildComponent<UiRect>("TopPanel");
    bottomPanelTrans_ = ChildComponent<UiRect>("BottomPanel");
    gameNameTrans_ = ChildComponent<UiRect>("GameName");
    playButtonTrans_ = ChildComponent<UiRect>("PlayButton");
    totalCoinTarget_ = ChildComponent<UiRect>("TopPanel/CoinPanel/CoinIcon");
    currentLevelText_ = ChildComponent<Label>("TopPanel/LevelBadge/CurrentLevelText");
    totalCoinsText_ = ChildComponent<Label>("TopPanel/CoinPanel/TotalCoinsText");
    settingPanel_ = ChildComponent<SettingPanelController>("SettingPanel");
    if (auto* play = ChildComponent<Button>("PlayButton"))
        play->onClick.add([this] { OnClickPlayButton(); }, this);
    if (auto* shopIcon = ChildComponent<engine::ui::Picture>("BottomPanel/ShopButton/Face/Icon"))
        shopIcon->sprite = StoreIcons::Get("Icons/Coins");
    if (auto* shop = ChildComponent<Button>("BottomPanel/ShopButton")) {
        shop->onClick.add([this] { OnClickShopButton(); }, this);
        shop->object().setActive(engine::Platform::hasStore());  // the store is in the app only
    }
    if (auto* setting = ChildComponent<Button>("BottomPanel/SettingButton"))
        setting->onClick.add([this] { OnClickSettingButton(); }, this);
}

// The bars start from where they stand, which after OnClose is their hidden height, and keep their
// x. The badge takes the smaller of the player's level and the level count: with 20 levels, a
// record of 7 shows 7 and a record of 21 shows 20.
void HomeViewController::OnShow() {
    if (UiRect* top = topPanelTrans_.get())
        MoveRect(top, top->anchoredPosition, {top->anchoredPosition.x, TopPanelShownY}, 0.5f);
    if (UiRect* bottom = bottomPanelTrans_.get())
        MoveRect(bottom, bottom->anchoredPosition, {bottom->anchoredPosition.x, BottomPanelShownY}, 0.75f);
    // The title takes 1 s to grow and the play button 0.5 s, so the button reaches full size
    // first.
    ScaleRect(gameNameTrans_.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 1.0f);
    ScaleRect(playButtonTrans_.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f);
    if (CoinManager* coins = CoinManager::Instance()) {
        // Drops the handler of an earlier show, so that showing the view twice in a row leaves one
        // subscription and one valid token.
        DetachBalanceHandler();
        balanceToken_ = coins->TotalCoinChanged.add(
            [this](std::int32_t total) { CoinManager_TotalCoinChanged(total); }, this);
        balanceAttached_ = true;
    }
    // With every level done the record stands one past the last; the badge names the last, as the
    // map and the end-of-game view do.
    if (Label* level = currentLevelText_.get())
        level->text = "Level: " + std::to_string(std::min(PlayerDataHandler::GetCurrentLevel(),
                                                          ShippedLevels::Count(world().resources())));
    // The event carries only later changes, so the first total is read here, from the stored data
    // if there is no coin manager.
    if (Label* total = totalCoinsText_.get()) {
        const CoinManager* coins = CoinManager::Instance();
        total->text = std::to_string(coins ? coins->TotalCoins() : PlayerDataHandler::GetTotalCoin());
    }
}

// The settings panel is hidden first, while this view is still active. The heights and zero scales
// set next are the state from which the next OnShow animates.
void HomeViewController::OnClose() {
    if (SettingPanelController* panel = settingPanel_.get())
        panel->OnHide();
    if (UiRect* top = topPanelTrans_.get())
        top->anchoredPosition.y = TopPanelHiddenY;
    if (UiRect* bottom = bottomPanelTrans_.get())
        bottom->anchoredPosition.y = BottomPanelHiddenY;
    for (UiRect* r : {gameNameTrans_.get(), playButtonTrans_.get()})
        if (r)
            r->object().setLocalScale({0.0f, 0.0f, 0.0f});
    DetachBalanceHandler();
    object().setActive(false);
}

// Can be called at any time: without an attached handler it returns at once. The flag is cleared
// even if the manager no longer exists, so a later show starts clean.
void HomeViewController::DetachBalanceHandler() {
    if (!balanceAttached_)
        return;
    if (CoinManager* coins = CoinManager::Instance())
        coins->TotalCoinChanged.remove(balanceToken_);
    balanceAttached_ = false;
}

// Uses the total passed by the event, so it does not have to ask the manager again.
void HomeViewController::CoinManager_TotalCoinChanged(std::int32_t totalCoins) {
    if (Label* total = totalCoinsText_.get())
        total->text = std::to_string(totalCoins);
}

void HomeViewController::OnClickPlayButton() {
    ViewSounds::PlayButton();
    // Play leads to the level scene, not straight into a game.
    LoadScene(SceneNames::Level, 0.25f);
}

// The shop is a view opened over the view manager, so no scene is loaded; without a manager
// nothing opens.
void HomeViewController::OnClickShopButton() {
    ViewSounds::PlayButton();
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::IAP_VIEW);
}

void HomeViewController::OnClickSettingButton() {
    ViewSounds::PlayButton();
    if (SettingPanelController* panel = settingPanel_.get()) {
        // The panel is activated before its OnShow runs, the order the end-of-game view also uses
        // for its result card.
        panel->object().setActive(true);
        panel->OnShow();
    }
}

}  // namespace Quillory
