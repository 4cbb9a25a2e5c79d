/*
 * Shows the outcome of an attempt and leads on to the next scene. OnShow animates the panels in,
 * follows the coin balance and reads the game state to choose which buttons appear; OnClose puts
 * the panels back to their hidden positions and stops following the balance. The balance handler
 * is tracked by a token and a flag, which OnShow, OnClose and onDestroy all manage through
 * DetachBalanceHandler. Most buttons load a scene, while shop and rate go through their managers.
 */
#include "game/views/EndGameViewController.h"

#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Picture.h"
#include "game/art/StoreIcons.h"
#include "game/board/LevelJson.h"
#include "game/play/IngameManager.h"
#include "game/progress/CoinManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/services/ShareManager.h"
#include "game/views/SceneNames.h"
#include "game/views/ViewManager.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

// A missing child and a missing component both give null, so one check covers both.
template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

}  // namespace

// References are looked up once and may stay null, so later code checks them or passes them on to
// the animation helpers.
void EndGameViewController::awake() {
    canvasGroup = object().getComponent<engine::ui::OpacityGroup>();
    topPanelTrans = Find<engine::ui::UiRect>(object(), "TopPanel");
    buttonsPanelTrans = Find<engine::ui::UiRect>(object(), "ButtonsPanel");
    bottonPanelTrans = Find<engine::ui::UiRect>(object(), "BottomPanel");
    nextLevelButtonTrans = object().find("ButtonsPanel/NextLevelButton");
    replayLevelButtonTrans = object().find("ButtonsPanel/ReplayLevelButton");
    mapButtonTrans = object().find("ButtonsPanel/MapButton");
    allLevelsTextTrans = object().find("ResultPanel/Panel/AllLevelsText");
    currentLevelText = Find<engine::ui::Label>(object(), "TopPanel/CurrentLevelText");
    totalCoinsText = Find<engine::ui::Label>(object(), "TopPanel/CoinPanel/TotalCoinsText");
    resultPanel = Find<ResultPanelController>(object(), "ResultPanel");
    if (auto* shopIcon = Find<engine::ui::Picture>(object(), "ButtonsPanel/ShopButton/Face/Icon"))
        shopIcon->sprite = StoreIcons::Get("Icons/Coins");
    // Next and replay share one handler because both just load the in-game scene; this view does
    // not choose the level that is played there. To add a button, add its path and method here.
    const std::pair<const char*, void (EndGameViewController::*)()> handlers[] = {
        {"ButtonsPanel/NextLevelButton", &EndGameViewController::OnClickPlayButton},
        {"ButtonsPanel/ReplayLevelButton", &EndGameViewController::OnClickPlayButton},
        {"ButtonsPanel/MapButton", &EndGameViewController::OnClickMapButton},
        {"ButtonsPanel/RateButton", &EndGameViewController::OnClickRateAppButton},
        {"ButtonsPanel/ShopButton", &EndGameViewController::OnClickShopButton},
        {"BottomPanel/HomeButton", &EndGameViewController::OnClickHomeButton}};
    // The handler is copied into the lambda under a new name, since the loop's binding and the
    // local table are gone by the time a button is pressed.
    for (const auto& [path, handler] : handlers)
        if (auto* button = Find<engine::ui::Button>(object(), path))
            button->onClick.add([this, h = handler] { (this->*h)(); }, this);
}

// Covers a view destroyed without OnClose: the balance handler captures this view and must not
// outlive it.
void EndGameViewController::onDestroy() {
    DetachBalanceHandler();
}

void EndGameViewController::OnShow() {
    FadeInGroup(canvasGroup.get(), 0.75f, 0.0f);
    // Each bar slides from its present height and keeps its x. After OnClose the top bar goes from
    // 300 to -10 and the bottom one from -500 to 0.
    if (engine::ui::UiRect* top = topPanelTrans.get())
        MoveRect(top, top->anchoredPosition, {top->anchoredPosition.x, TopPanelShownY}, 0.5f);
    if (engine::ui::UiRect* bottom = bottonPanelTrans.get())
        MoveRect(bottom, bottom->anchoredPosition, {bottom->anchoredPosition.x, BottomPanelShownY}, 0.5f);
    ScaleRect(buttonsPanelTrans.get(), {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f);
    // Removing an earlier handler first keeps a single one attached when the view is shown twice
    // without a close.
    DetachBalanceHandler();
    CoinManager* coins = CoinManager::Instance();
    if (coins) {
        balanceToken = coins->TotalCoinChanged.add(
            [this](std::int32_t total) { CoinManager_TotalCoinChanged(total); }, this);
        balanceAttached = true;
    }
    if (ResultPanelController* result = resultPanel.get()) {
        result->object().setActive(true);
        result->OnShow();
    }
    if (currentLevelText)
        currentLevelText->text = "Level: " + std::to_string(PlayerDataHandler::GetCurrentLevel());
    // The handler reports only later changes, so the starting balance is written here.
    if (totalCoinsText)
        totalCoinsText->text =
            std::to_string(coins ? coins->TotalCoins() : PlayerDataHandler::GetTotalCoin());
    const IngameManager* play = IngameManager::Instance();
    // Without a game manager the attempt counts as not won, and the view offers replay.
    const bool won = play && play->IngameState() == IngameState::Ingame_CompleteLevel;
    // The next level is looked up only after a win. If level 20 is won and there is no record for
    // 21, allDone is true. It also implies that play is not null, which the label code below
    // relies on.
    const bool allDone = won && !LevelJson::Load(world().resources(), play->CurrentLevel() + 1);
    // Just one of three buttons is switched on: next after a win with levels left, the map after
    // the last win, replay otherwise. All are set on each show, so nothing remains from the
    // attempt before.
    if (nextLevelButtonTrans)
        nextLevelButtonTrans->setActive(won && !allDone);
    if (mapButtonTrans)
        mapButtonTrans->setActive(allDone);
    if (allLevelsTextTrans)
        allLevelsTextTrans->setActive(allDone);
    // With every level done there is no next one to name: the top bar keeps the last.
    if (allDone && currentLevelText)
        currentLevelText->text = "Level: " + std::to_string(play->CurrentLevel());
    if (replayLevelButtonTrans)
        replayLevelButtonTrans->setActive(!won);
}

// The values set here are the starting state for the next OnShow: opacity and button scale at
// zero, both bars off their shown positions.
void EndGameViewController::OnClose() {
    if (canvasGroup)
        canvasGroup->alpha = 0.0f;
    if (buttonsPanelTrans)
        buttonsPanelTrans->object().setLocalScale({0.0f, 0.0f, 0.0f});
    if (ResultPanelController* result = resultPanel.get())
        result->object().setActive(false);
    if (topPanelTrans)
        topPanelTrans->anchoredPosition.y = TopPanelHiddenY;
    if (bottonPanelTrans)
        bottonPanelTrans->anchoredPosition.y = BottomPanelHiddenY;
    // A hidden view has no use for balance changes; OnShow attaches again and rereads the total.
    DetachBalanceHandler();
    object().setActive(false);
}

void EndGameViewController::DetachBalanceHandler() {
    // The flag, not the token's value, tells whether a handler is attached, so repeated calls do
    // nothing.
    if (!balanceAttached)
        return;
    if (CoinManager* coins = CoinManager::Instance())
        coins->TotalCoinChanged.remove(balanceToken);
    // Cleared even when the coin manager is already gone, since there is then nothing left to
    // remove from.
    balanceAttached = false;
}

void EndGameViewController::CoinManager_TotalCoinChanged(std::int32_t totalCoins) {
    if (totalCoinsText)
        totalCoinsText->text = std::to_string(totalCoins);
}

void EndGameViewController::OnClickPlayButton() {
    ViewSounds::PlayButton();
    LoadScene(SceneNames::Ingame, 0.25f);
}

void EndGameViewController::OnClickMapButton() {
    ViewSounds::PlayButton();
    LoadScene(SceneNames::Level, 0.25f);
}

void EndGameViewController::OnClickRateAppButton() {
    ViewSounds::PlayButton();
    if (ShareManager* share = ShareManager::Instance())
        share->OpenAppUrl();
}

// The shop opens as a view through the view manager, with no scene load; without a manager the
// press only makes its sound.
void EndGameViewController::OnClickShopButton() {
    ViewSounds::PlayButton();
    if (ViewManager* views = ViewManager::Instance())
        views->OnShowView(ViewType::IAP_VIEW);
}

void EndGameViewController::OnClickHomeButton() {
    ViewSounds::PlayButton();
    LoadScene(SceneNames::Home, 0.25f);
}

}  // namespace Quillory
