/*
 * Grants numbered reward items by turning an id and an amount into one update of the stored player
 * record. ApplyRewardItem rejects bad input, makes sure a record exists, limits the amount to the
 * room left under the cap, and then goes through PlayerDataHandler, which saves the record. No
 * state is kept here beyond the fixed name table.
 */
#include "game/progress/MireloRewardCatalog.h"

#include <algorithm>

#include "game/progress/PlayerDataHandler.h"

namespace Quillory {

namespace {

// How far `current` may grow by `amount` before it reaches `cap`.
std::int32_t Headroom(std::int32_t current, std::int32_t amount, std::int32_t cap) {
    // Widened to 64 bits so the subtraction cannot overflow. With 9,990 saws and an amount of 20,
    // room is 9 and only 9 are added; a count already above the cap gives 0. The amount must not
    // be negative, because std::clamp needs its lower bound at or below its upper one.
    const std::int64_t room = static_cast<std::int64_t>(cap) - current;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, amount));
}

std::int32_t ToolHeadroom(std::int32_t current, std::int32_t amount) {
    return Headroom(current, amount, PlayerData::MaxToolCount);
}

}  // namespace

const std::vector<std::pair<std::int32_t, std::string>>& MireloRewardCatalog::Names() {
    static const std::vector<std::pair<std::int32_t, std::string>> names{
        {1, "Coins"}, {2, "Saw"}, {3, "Hammer"}, {4, "Key"}, {5, "Cooler"}, {6, "Magnet"}};
    return names;
}

bool MireloRewardCatalog::IsKnownItemId(std::int32_t itemId) {
    return itemId >= 1 && itemId <= 6;
}

std::optional<RewardType> MireloRewardCatalog::TryGetRewardType(std::int32_t itemId) {
    if (itemId == 1)
        return RewardType::Coins;
    // These ids are cast straight to the enum, so its tool values must stay equal to them.
    if (itemId >= 2 && itemId <= 6)
        return static_cast<RewardType>(itemId);
    return std::nullopt;
}

std::string MireloRewardCatalog::GetDisplayName(std::int32_t itemId) {
    for (const auto& [id, name] : Names())
        if (id == itemId)
            return name;
    return "Item " + std::to_string(itemId);
}

bool MireloRewardCatalog::ApplyRewardItem(std::int32_t itemId, std::int32_t amount) {
    if (amount <= 0 || !IsKnownItemId(itemId))
        return false;
    EnsurePlayerData();
    switch (itemId) {
        case 1: {
            const std::int32_t total = PlayerDataHandler::GetTotalCoin();
            // UpdateTotalCoin takes the new balance, while the tool updates below take the amount
            // to add.
            PlayerDataHandler::UpdateTotalCoin(total + Headroom(total, amount, PlayerData::MaxCoins));
            break;
        }
        case 2:
            PlayerDataHandler::UpdateSawCount(ToolHeadroom(PlayerDataHandler::GetSawCount(), amount));
            break;
        case 3:
            PlayerDataHandler::UpdateHammerCount(ToolHeadroom(PlayerDataHandler::GetHammerCount(), amount));
            break;
        case 4:
            PlayerDataHandler::UpdateKeyCount(ToolHeadroom(PlayerDataHandler::GetKeyCount(), amount));
            break;
        case 5:
            PlayerDataHandler::UpdateCoolerCountt(ToolHeadroom(PlayerDataHandler::GetCoolerCount(), amount));
            break;
        default:
            PlayerDataHandler::UpdateMagnetCount(ToolHeadroom(PlayerDataHandler::GetMagnetCount(), amount));
            break;
    }
    // Also true when a full count left nothing to add.
    return true;
}

void MireloRewardCatalog::EnsurePlayerData() {
    if (PlayerDataHandler::HasData())
        return;
    PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData(PlayerDataHandler::DefaultInitialCoins));
}

}  // namespace Quillory
