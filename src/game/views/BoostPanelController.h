#pragma once
// The tool purchase panel: one tool, a count chosen with plus and minus (from 1, no upper limit),
// the price of that count and a purchase button enabled only while the balance covers it. Buying
// spends the coins (0.2 s later), adds the tools and shows the spend text from the button.
//
// Children it expects: "MainPanel" with "Icon" (with the tool's "Picture"), "AmountText", "PurchaseButton"
// (with "PriceText"), "PlusButton", "MinusButton", "CloseButton".
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/views/IconPicture.h"

namespace Quillory {

class BoostButtonController;

class BoostPanelController : public engine::Component {
  public:
    void OnShow(BoostButtonController* boostButton);
    void OnClickPlusButton();
    void OnClickMinusButton();
    void OnClickPurchaseButton();
    void OnClickCloseButton();

    std::int32_t BoostAmount() const { return boostAmount; }
    std::int32_t CurrentPrice() const { return currentPrice; }
    engine::ui::Button* PurchaseButton() const { return purchaseButton.get(); }
    engine::ui::Button* PlusButton() const { return plusButton.get(); }
    engine::ui::Button* MinusButton() const { return minusButton.get(); }
    engine::ui::Label* PriceText() const { return priceText.get(); }
    engine::ui::Label* AmountText() const { return amountText.get(); }
    // The picture of the tool on sale.
    IconPicture* ToolPicture() const { return toolPicture.get(); }

  protected:
    void awake() override;

  private:
    void Refresh();

    engine::Ref<engine::ui::UiRect> mainPanelTrans;
    engine::Ref<engine::ui::Button> purchaseButton;
    engine::Ref<engine::ui::Button> plusButton;
    engine::Ref<engine::ui::Button> minusButton;
    engine::Ref<engine::ui::UiRect> buttonTarget;
    engine::Ref<engine::ui::Label> priceText;
    engine::Ref<engine::ui::Label> amountText;
    engine::Ref<IconPicture> toolPicture;
    engine::Ref<BoostButtonController> clickedButton;
    std::int32_t boostAmount = 1;
    std::int32_t currentPrice = 0;
};

}  // namespace Quillory
