#pragma once
// One tool button of the in-game view: the tool's picture, the owned count (or a buy badge when none
// is owned), the price of one tool on this level, and while the tool is still locked a padlock
// cover with its unlock level in place of both badges. A press opens the purchase panel when none
// is owned, else arms the tool.
//
// Children it expects: "Icon" (with the tool's "Picture"), "AmountBadge" with "AmountText",
// "PlusBadge", "BlockedPanel" with "LevelText", "BottomPanel" (with "NameText"); a button on its
// own object.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "game/board/PowerUpData.h"
#include "game/board/PowerUpType.h"

namespace Quillory {

class IngameViewController;

class BoostButtonController : public engine::Component {
  public:
    PowerUpType powerUpType = PowerUpType::Saw;

    void OnInit(const PowerUpData* data);
    void UpdateCurrentAmount();
    void AddBoostAmount(std::int32_t amount);
    void RemoveOneBoost();
    void OnClick();

    std::int32_t CurrentAmount() const { return currentAmount; }
    std::int32_t PurchasePrice() const { return purchasePrice; }
    engine::ui::Graphic* BoostIcon() const { return boostIcon.get(); }
    bool AmountBadgeShown() const;
    bool PlusBadgeShown() const;
    bool BlockedShown() const;
    engine::ui::Label* AmountText() const { return amountText.get(); }
    engine::ui::Label* LevelText() const { return levelText.get(); }

    // The stored count of a tool and its change (the player record's per-tool operations).
    static std::int32_t StoredCount(PowerUpType type);
    // "Saw", "Hammer", "Key", "Cooler", "Magnet".
    static const char* ToolName(PowerUpType type);
    // The name of the tool's icon ("Icons/Saw"; see StoreIcons).
    static std::string IconName(PowerUpType type);
    bool Locked() const { return locked; }
    static void AddStoredCount(PowerUpType type, std::int32_t amount);

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  protected:
    void awake() override;

  private:
    engine::Ref<engine::Object> amountTextTrans;
    engine::Ref<engine::ui::Label> amountText;
    engine::Ref<engine::Object> plusButtonTrans;
    engine::Ref<engine::Object> blockedPanel;
    engine::Ref<engine::Object> bottomPanel;
    engine::Ref<engine::ui::Label> levelText;
    engine::Ref<engine::ui::Graphic> boostIcon;
    std::int32_t currentAmount = 0;
    std::int32_t purchasePrice = 0;
    bool locked = false;
};

}  // namespace Quillory
