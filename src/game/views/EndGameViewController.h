#pragma once
// The end of an attempt (ENDGAME_VIEW): the result card, the current level and the balance, and
// the buttons: next level (after a win) or replay (after a loss), rate, shop and home. A win of the
// last level there is (no record of a next one) says so and offers the level map instead of a next
// level.
//
// Children it expects: "TopPanel" (with "CurrentLevelText", "CoinPanel/TotalCoinsText"),
// "ButtonsPanel" (with "NextLevelButton", "MapButton", "ReplayLevelButton", "RateButton",
// "ShopButton"), "BottomPanel" (with "HomeButton"), "ResultPanel" (with "Panel/AllLevelsText"); an
// opacity group on its own object.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/UiRect.h"
#include "game/views/BaseViewController.h"
#include "game/views/ResultPanelController.h"

namespace Quillory {

class EndGameViewController : public BaseViewController {
  public:
    static constexpr float TopPanelShownY = -10.0f;
    static constexpr float TopPanelHiddenY = 300.0f;
    static constexpr float BottomPanelShownY = 0.0f;
    static constexpr float BottomPanelHiddenY = -500.0f;

    EndGameViewController() { viewType = ViewType::ENDGAME_VIEW; }

    void OnShow() override;
    void OnClose() override;
    void OnClickPlayButton();
    void OnClickMapButton();
    void OnClickRateAppButton();
    void OnClickShopButton();
    void OnClickHomeButton();
    void CoinManager_TotalCoinChanged(std::int32_t totalCoins);

    ResultPanelController* ResultPanel() const { return resultPanel.get(); }
    engine::ui::Label* CurrentLevelText() const { return currentLevelText.get(); }
    engine::ui::Label* TotalCoinsText() const { return totalCoinsText.get(); }
    engine::Object* NextLevelButton() const { return nextLevelButtonTrans.get(); }
    engine::Object* ReplayLevelButton() const { return replayLevelButtonTrans.get(); }
    engine::Object* MapButton() const { return mapButtonTrans.get(); }
    engine::Object* AllLevelsText() const { return allLevelsTextTrans.get(); }
    bool BalanceHandlerAttached() const { return balanceAttached; }

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    void DetachBalanceHandler();

    engine::Ref<engine::ui::OpacityGroup> canvasGroup;
    engine::Ref<engine::ui::UiRect> topPanelTrans;
    engine::Ref<engine::ui::UiRect> buttonsPanelTrans;
    engine::Ref<engine::ui::UiRect> bottonPanelTrans;
    engine::Ref<engine::Object> nextLevelButtonTrans;
    engine::Ref<engine::Object> replayLevelButtonTrans;
    engine::Ref<engine::Object> mapButtonTrans;
    engine::Ref<engine::Object> allLevelsTextTrans;
    engine::Ref<engine::ui::Label> currentLevelText;
    engine::Ref<engine::ui::Label> totalCoinsText;
    engine::Ref<ResultPanelController> resultPanel;
    engine::EventToken balanceToken = 0;
    bool balanceAttached = false;
};

}  // namespace Quillory
