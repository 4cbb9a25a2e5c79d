#pragma once
// The one way into the stored player record. Every read parses the stored text and returns one
// field; every update parses it, changes one field and writes the whole record back through
// SaveData() (the parse of the text parsed or written last is remembered, see lastParsed_). Only the
// coin balance and the reward index are cached (both -1 until first loaded), because the balance is
// read on every coin change. Main thread only.
//
// The store is the current world's Preferences service unless one was injected with SetStore().
// The record under PLAYER_DATA is the signed-in account's: the online layer keeps every other
// account's record aside on the device while it is signed out (online/support/AccountScope.h) and
// calls ResetCaches() when it puts another one in place.
//
// A missing record reads as the first-run record (nothing is written by a read). A stored text that
// cannot be read is never overwritten silently: it is copied under a backup key, an error naming the
// fault is logged, and the store goes on from a fresh first-run record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/progress/PlayerData.h"

namespace engine {
class Preferences;
}

namespace Quillory {

class PlayerDataHandler {
  public:
    static constexpr const char* PLAYER_DATA = "QUILLORY_PLAYER_DATA";
    // A record that could not be read is kept under this key (or this key with "_2", "_3", ... when
    // an earlier, different one is already kept there).
    static constexpr const char* PLAYER_DATA_BACKUP = "QUILLORY_PLAYER_DATA_BACKUP";
    // The colour-blind aid's setting, kept beside the record ("1" on, anything else off), so that
    // the record's stored shape stays as it is.
    static constexpr const char* COLOR_BLIND_AID = "QUILLORY_COLOR_BLIND_AID";
    // The balance of a fresh install when no coin manager is there to configure it.
    static constexpr std::int32_t DefaultInitialCoins = 500;

    PlayerDataHandler() = delete;

    // Uses `store` instead of the current world's preferences (nullptr goes back to the world's);
    // the caches are emptied either way.
    static void SetStore(engine::Preferences* store);
    // Forgets both cached numbers (they read as not loaded).
    static void ResetCaches();

    static bool HasData();
    static void SaveData(const PlayerData& playerData);
    // The whole stored record (for callers that replace it as a whole, such as cloud save).
    static PlayerData LoadData();

    // The record a fresh install starts from, with the coin manager's initial coins when one exists.
    static PlayerData FirstRunData();
    static PlayerData FirstRunData(std::int32_t initialCoins);
    // Stores FirstRunData() when no record exists; true when it did so.
    static bool CreateFirstRunDataIfMissing();

    static void EnableRemoveAds();
    static bool IsRemovedAds();

    static std::int32_t GetCurrentLevel();
    static void UpdateCurrentLevel(std::int32_t newLevel);
    static std::int32_t GetTargetLevel();
    static void UpdateTargetLevel(std::int32_t newLevel);

    static std::string GetUserName();
    static void UpdateUserName(std::string_view userName);

    static std::int32_t GetTotalCoin();
    static void UpdateTotalCoin(std::int32_t newCoin);

    static float GetSoundValue();
    static void UpdateSoundValue(float value);
    static float GetMusicValue();
    static void UpdateMusicValue(float value);

    static std::int32_t GetCurrentRewardIndex();
    static void UpdateCurrentRewardIndex(std::int32_t newIndex);

    static std::string GetTimeOfLastReward();
    static void UpdateTimeOfLastReward(std::string_view timeOfLastReward);

    // Off unless the player turned it on.
    static bool IsColorBlindAid();
    static void UpdateColorBlindAid(bool on);

    static bool IsWatchedTutorial();
    static void UpdateWatchedTutorial();

    static std::int32_t GetStar(std::int32_t level);
    // Keeps the best rating per level; a worse or equal one writes nothing.
    static void UpdateStar(std::int32_t level, std::int32_t star);

    // Appends the id unless it is already there (then nothing is written).
    static void UpdatePurchasedProduct(std::string_view productId);
    static bool IsPurchasedProduct(std::string_view productId);

    // The tool updates ADD the signed value (-1 consumes one tool); a sum outside the ranges of
    // PlayerData is clamped when the record is next read.
    static std::int32_t GetSawCount();
    static void UpdateSawCount(std::int32_t value);
    static std::int32_t GetHammerCount();
    static void UpdateHammerCount(std::int32_t value);
    static std::int32_t GetKeyCount();
    static void UpdateKeyCount(std::int32_t value);
    static std::int32_t GetCoolerCount();
    static void UpdateCoolerCountt(std::int32_t value);
    static std::int32_t GetMagnetCount();
    static void UpdateMagnetCount(std::int32_t value);

  private:
    static engine::Preferences& Store();
    static void RefreshCaches(const PlayerData& data);
    static void CheckCachesAgainstStore();
    static PlayerData Recover(engine::Preferences& store, const std::string& text, const std::string& error);
    template <class Change>
    static void Update(Change change);

    // The last text parsed or written and its record. A read whose stored text is the same string
    // skips the parse; any other text (a write behind the handler's back too) is parsed again, so the
    // store stays the only source of truth.
    struct Parsed {
        std::string text;
        PlayerData data;
    };
    static inline std::optional<Parsed> lastParsed_;

    static inline std::int32_t CurrentTotalCoin = -1;
    static inline std::int32_t CurrentRewardIndex = -1;
    static inline engine::Preferences* injected_ = nullptr;
    // The store the caches were filled from; another store means they are not loaded.
    static inline const engine::Preferences* cachedFrom_ = nullptr;
};

}  // namespace Quillory
