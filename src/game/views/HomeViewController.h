#pragma once
// The start screen: the title, the current level, the coin balance, the play button (to the level
// map) and the settings panel. Shown by the start-up once it is done.
//
// Children it expects: "TopPanel" (with "LevelBadge/CurrentLevelText" and "CoinPanel/CoinIcon",
// "CoinPanel/TotalCoinsText"), "BottomPanel" (with "SettingButton", "ShopButton"), "GameName", "PlayButton",
// "SettingPanel".
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/views/BaseViewController.h"

#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/views/SettingPanelController.h"

namespace Quillory {

class HomeViewController : public BaseViewController {
  public:
    static constexpr float TopPanelShownY = -50.0f;
    static constexpr float TopPanelHiddenY = 250.0f;
    static constexpr float BottomPanelShownY = 0.0f;
    static constexpr float BottomPanelHiddenY = -500.0f;

    HomeViewController() { viewType = ViewType::HOME_VIEW; }

    void OnShow() override;
    void OnClose() override;

    void CoinManager_TotalCoinChanged(std::int32_t totalCoins);

    void OnClickPlayButton();
    void OnClickShopButton();
    void OnClickSettingButton();

    engine::ui::UiRect* topPanelTrans() const { return topPanelTrans_.get(); }
    engine::ui::UiRect* bottomPanelTrans() const { return bottomPanelTrans_.get(); }
    engine::ui::UiRect* gameNameTrans() const { return gameNameTrans_.get(); }
    engine::ui::UiRect* playButtonTrans() const { return playButtonTrans_.get(); }
    engine::ui::UiRect* totalCoinTarget() const { return totalCoinTarget_.get(); }
    engine::ui::Label* currentLevelText() const { return currentLevelText_.get(); }
    engine::ui::Label* totalCoinsText() const { return totalCoinsText_.get(); }
    SettingPanelController* settingPanel() const { return settingPanel_.get(); }

  protected:
    void awake() override;

  private:
    void DetachBalanceHandler();

    engine::Ref<engine::ui::UiRect> topPanelTrans_;
    engine::Ref<engine::ui::UiRect> bottomPanelTrans_;
    engine::Ref<engine::ui::UiRect> gameNameTrans_;
    engine::Ref<engine::ui::UiRect> playButtonTrans_;
    engine::Ref<engine::ui::UiRect> totalCoinTarget_;
    engine::Ref<engine::ui::Label> currentLevelText_;
    engine::Ref<engine::ui::Label> totalCoinsText_;
    engine::Ref<SettingPanelController> settingPanel_;
    engine::EventToken balanceToken_ = 0;
    bool balanceAttached_ = false;
};

}  // namespace Quillory
