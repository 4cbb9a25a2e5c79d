#pragma once
// The HUD over the board while a level is played (INGAME_VIEW): the level number, the balance, the
// clock with the stars still reachable, the five tool buttons with the purchase panel and the tool
// prompt, the first-play tutorial, the coin bursts of leaving pieces and the home button. The play
// controller drives it through IIngameView while the view exists.
//
// Children it expects: "TopPanel" (with "LevelText", "CoinPanel/CoinIcon", "CoinPanel/CoinText",
// "HomeButton"), "StarPanel", "BoostButtons/{Saw,Hammer,Key,Cooler,Magnet}Button", "BoostPanel",
// "MessagePanel", "TutorialPanel". Coin widgets are made under the view as they are needed.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/play/IIngameView.h"
#include "game/views/BaseViewController.h"
#include "game/views/BoostButtonController.h"
#include "game/views/BoostPanelController.h"
#include "game/views/CoinEffectController.h"
#include "game/views/MessagePanelController.h"
#include "game/views/StarPanelController.h"
#include "game/views/TutorialPanelController.h"

namespace Quillory {

class IngameViewController : public BaseViewController, public IIngameView {
  public:
    // The top bar stands where its asset places it while the view is shown (the board is framed
    // below it there) and waits this far above that place while the view is hidden.
    static constexpr float TopPanelSlide = 320.0f;
    static constexpr int MaxCoinsPerBurst = 30;

    IngameViewController() { viewType = ViewType::INGAME_VIEW; }

    void OnShow() override;
    void OnClose() override;

    // IIngameView
    void InitBoostButtons(const LevelData& levelData) override;
    void CloseMessagePanel(bool updateBoost) override;
    bool IsMessagePanelShown() const override;
    PowerUpType MessagePanelPowerUpType() const override;
    void UpdateTime(float timeLeft) override;
    void CreateCoinEffect(const glm::vec3& worldPos, std::int32_t amount) override;

    void ShowBoostPanel(BoostButtonController* boostButton);
    void ShowMessagePanel(BoostButtonController* boostButton);
    // The spend text: "-amount" floating 200 units up from buttonPos (a screen point).
    void CreateMinusCoinEffect(std::int32_t amount, glm::vec2 buttonPos);
    // A burst of coins from a screen point (CreateCoinEffect after converting its world point).
    void CreateCoinEffectAtScreen(glm::vec2 screenPos, std::int32_t amount);
    void RefreshPlayerDataUi();
    void OnClickHomeButton();
    void CoinManager_TotalCoinChanged(std::int32_t totalCoins);

    MessagePanelController* MessagePanel() const { return messagePanel.get(); }
    StarPanelController* StarPanel() const { return starPanel.get(); }
    BoostPanelController* BoostPanel() const { return boostPanel.get(); }
    TutorialPanelController* TutorialPanel() const { return tutorialPanel.get(); }
    BoostButtonController* Button(PowerUpType type) const;
    engine::ui::Label* LevelText() const { return levelText.get(); }
    engine::ui::Label* CoinText() const { return coinText.get(); }
    const std::vector<engine::Ref<CoinEffectController>>& CoinEffects() const { return listCoinEffect; }
    bool BalanceHandlerAttached() const { return balanceAttached; }

  protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    float topPanelShownY = 0.0f;
    // The coins of one burst widget that has not landed yet.
    struct CoinFlight {
        std::uint64_t id = 0;
        std::int32_t coins = 0;
    };

    CoinEffectController* TakeCoinEffect();
    // The coins of that flight (0 for a widget that carries none), forgotten from now on; nothing
    // when they were already credited.
    std::optional<std::int32_t> TakeCoinsInFlight(std::uint64_t flight);
    // Credits every coin still in flight and puts every widget away.
    void SettleCoinEffects();
    glm::vec2 ToLocal(glm::vec2 screen) const;
    void DetachBalanceHandler();

    engine::Ref<engine::ui::UiRect> viewRect;
    engine::Ref<engine::ui::UiRect> topPanelTrans;
    engine::Ref<engine::ui::UiRect> coinTargetTrans;
    engine::Ref<engine::ui::Label> levelText;
    engine::Ref<engine::ui::Label> coinText;
    std::array<engine::Ref<BoostButtonController>, 5> buttons;
    engine::Ref<BoostPanelController> boostPanel;
    engine::Ref<MessagePanelController> messagePanel;
    engine::Ref<StarPanelController> starPanel;
    engine::Ref<TutorialPanelController> tutorialPanel;
    std::vector<engine::Ref<CoinEffectController>> listCoinEffect;
    std::vector<CoinFlight> coinsInFlight;
    std::uint64_t lastCoinFlight = 0;
    engine::Ref<BoostButtonController> currentButton;
    engine::EventToken balanceToken = 0;
    bool balanceAttached = false;
};

}  // namespace Quillory
