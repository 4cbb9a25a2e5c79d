/*
 * Drives one tool button from two facts: whether the tool is locked at the current level and how
 * many the player record holds. OnInit sets the lock and price and then refreshes the count; each
 * later change goes to the record first and is read back from it. The badges follow from both
 * facts, and a click uses the plus badge's visibility to choose between the purchase panel and the
 * message panel. The child objects are looked up in awake, so that has to run before OnInit can
 * show anything.
 */
#include "game/views/BoostButtonController.h"

#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Properties.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewSounds.h"

namespace Quillory {

namespace {

template <class T>
T* Find(const engine::Object& o, const char* path) {
    engine::Object* child = o.find(path);
    return child ? child->getComponent<T>() : nullptr;
}

}  // namespace

void BoostButtonController::awake() {
    // Each part is optional: a child that is not found stays null, and the code that uses it tests
    // for that.
    amountTextTrans = object().find("AmountBadge");
    amountText = Find<engine::ui::Label>(object(), "AmountBadge/AmountText");
    plusButtonTrans = object().find("PlusBadge");
    blockedPanel = object().find("BlockedPanel");
    bottomPanel = object().find("BottomPanel");
    levelText = Find<engine::ui::Label>(object(), "BlockedPanel/LevelText");
    boostIcon = Find<engine::ui::Graphic>(object(), "Icon");
    if (auto* button = object().getComponent<engine::ui::Button>())
        button->onClick.add([this] { OnClick(); }, this);
}

// The order of the names must match the values of PowerUpType, which serve as the index. A
// negative value turns into a huge unsigned one and so also ends in the empty name.
const char* BoostButtonController::ToolName(PowerUpType type) {
    static const char* const names[] = {"Saw", "Hammer", "Key", "Cooler", "Magnet"};
    const auto i = static_cast<std::size_t>(type);
    return i < 5 ? names[i] : "";
}

// The hammer, for example, gives "Icons/Hammer"; a type outside the table gives just "Icons/".
std::string BoostButtonController::IconName(PowerUpType type) {
    return std::string("Icons/") + ToolName(type);
}

std::int32_t BoostButtonController::StoredCount(PowerUpType type) {
    switch (type) {
        case PowerUpType::Saw:
            return PlayerDataHandler::GetSawCount();
        case PowerUpType::Hammer:
            return PlayerDataHandler::GetHammerCount();
        case PowerUpType::Key:
            return PlayerDataHandler::GetKeyCount();
        case PowerUpType::Cooler:
            return PlayerDataHandler::GetCoolerCount();
        case PowerUpType::Magnet:
            return PlayerDataHandler::GetMagnetCount();
    }
    // A type without a case counts as none owned, so an unlocked button would show its plus badge.
    return 0;
}

void BoostButtonController::AddStoredCount(PowerUpType type, std::int32_t amount) {
    // The record's per-tool updates add to the stored count.
    const std::int32_t value = amount;
    switch (type) {
        case PowerUpType::Saw:
            PlayerDataHandler::UpdateSawCount(value);
            break;
        case PowerUpType::Hammer:
            PlayerDataHandler::UpdateHammerCount(value);
            break;
        case PowerUpType::Key:
            PlayerDataHandler::UpdateKeyCount(value);
            break;
        case PowerUpType::Cooler:
            PlayerDataHandler::UpdateCoolerCountt(value);
            break;
        case PowerUpType::Magnet:
            PlayerDataHandler::UpdateMagnetCount(value);
            break;
    }
}

void BoostButtonController::OnInit(const PowerUpData* data) {
    // Without data the tool is free of charge and unlocked.
    purchasePrice = data ? data->cost : 0;
    const IngameManager* play = IngameManager::Instance();
    // With no play controller the level is 0, which locks each tool whose unlock level is 1 or
    // more.
    const std::int32_t level = play ? play->CurrentLevel() : 0;
    // The unlock level itself is already open: with unlockLevel 5, level 4 is locked and level 5
    // is not.
    locked = data && level < data->unlockLevel;
    if (bottomPanel)
        bottomPanel->setActive(!locked);
    if (blockedPanel)
        blockedPanel->setActive(locked);
    if (locked && levelText)
        levelText->text = "Lv." + std::to_string(data->unlockLevel);
    // Comes last because the badges depend on the lock state set above.
    UpdateCurrentAmount();
}

void BoostButtonController::UpdateCurrentAmount() {
    // The record is the source of the count; currentAmount is only a copy for display and is read
    // again on each refresh.
    currentAmount = StoredCount(powerUpType);
    const bool owned = currentAmount > 0;
    // A locked tool shows its padlock and unlock level only: no count, no offer to buy.
    if (amountTextTrans)
        amountTextTrans->setActive(owned && !locked);
    // At zero the old text stays, which does not show because its badge is hidden. An unlocked
    // tool with 3 in store shows "3" and no plus; with 0 it shows only the plus.
    if (owned && amountText)
        amountText->text = std::to_string(currentAmount);
    if (plusButtonTrans)
        plusButtonTrans->setActive(!owned && !locked);
}

// The amount is a change, not a new total: 2 in store and an amount of 3 give 5. Negative amounts
// take tools away.
void BoostButtonController::AddBoostAmount(std::int32_t amount) {
    AddStoredCount(powerUpType, amount);
    UpdateCurrentAmount();
}

void BoostButtonController::RemoveOneBoost() {
    // Using the last one brings the count to 0, and the refresh then swaps the amount badge for
    // the plus badge.
    AddBoostAmount(-1);
}

bool BoostButtonController::AmountBadgeShown() const {
    return amountTextTrans && amountTextTrans->activeSelf();
}
bool BoostButtonController::PlusBadgeShown() const {
    return plusButtonTrans && plusButtonTrans->activeSelf();
}
bool BoostButtonController::BlockedShown() const {
    return blockedPanel && blockedPanel->activeSelf();
}

void BoostButtonController::OnClick() {
    // The sound plays before the checks, so a locked button still answers the tap.
    ViewSounds::PlayButton();
    IngameViewController* view = object().getComponentInParent<IngameViewController>();
    // A locked tool can be neither bought nor armed before its level.
    if (!view || locked)
        return;
    // The plus badge is active only for an unlocked tool with none in store, so its state stands
    // for "has to be bought first".
    if (PlusBadgeShown())
        view->ShowBoostPanel(this);
    else
        view->ShowMessagePanel(this);
}

bool BoostButtonController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    int type = static_cast<int>(powerUpType);
    if (!engine::ui::props::readInt(props, "powerUpType", type, error))
        return false;
    // Checked before the cast so that only values with a name and a stored count get through; the
    // upper bound has to grow together with ToolName and the two switches.
    if (type < 0 || type > 4) {
        error = "\"powerUpType\" must be 0 (saw) to 4 (magnet)";
        return false;
    }
    powerUpType = static_cast<PowerUpType>(type);
    return true;
}

}  // namespace Quillory
