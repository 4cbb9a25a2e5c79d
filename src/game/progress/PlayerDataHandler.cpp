/*
 * Reads and changes the player record, which is kept as one text under one key of the preferences
 * store. Getters go through LoadData, and a change loads the whole record, alters it and passes it
 * to SaveData, which writes and flushes it. Store picks the injected store, then the current
 * world's, then one in memory. Two shortcuts are shared by all of this: the last text with its
 * parsed record, and the cached coin total and reward index, where a negative value means "not
 * loaded". A record that cannot be read is copied to a backup key before a new one replaces it.
 */
#include "game/progress/PlayerDataHandler.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/PlayerNotices.h"
#include "engine/storage/Preferences.h"
#include "game/progress/CoinManager.h"
#include "game/progress/ShippedLevels.h"

namespace Quillory {

namespace {
// Counts are not clamped; an out-of-range sum wraps instead of being undefined.
std::int32_t Add(std::int32_t count, std::int32_t delta) {
    // A negative delta spends: 3 plus -1 is 3 + 4294967295 in unsigned arithmetic, which wraps to
    // 2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(delta));
}
}  // namespace

void PlayerDataHandler::SetStore(engine::Preferences* store) {
    // The store is not owned, so it has to outlive its use here. Passing null goes back to the
    // world's store or the one in memory.
    injected_ = store;
    ResetCaches();
}

void PlayerDataHandler::ResetCaches() {
    CurrentTotalCoin = -1;
    CurrentRewardIndex = -1;
    // Forgetting the source makes the next Store() call treat its store as a new one.
    cachedFrom_ = nullptr;
}

engine::Preferences& PlayerDataHandler::Store() {
    engine::Preferences* store = injected_;
    if (!store) {
        if (engine::World* world = engine::World::current())
            store = &world->services().get<engine::Preferences>();
    }
    if (!store) {
        // No world and nothing injected: keep the process going on a store in memory.
        static engine::MemoryPreferences fallback;
        store = &fallback;
    }
    // The cached numbers belong to one store, so they are dropped as soon as a different one is in
    // use.
    if (store != cachedFrom_) {
        CurrentTotalCoin = -1;
        CurrentRewardIndex = -1;
        cachedFrom_ = store;
    }
    return *store;
}

void PlayerDataHandler::RefreshCaches(const PlayerData& data) {
    CurrentTotalCoin = data.TotalCoins;
    CurrentRewardIndex = data.CurrentRewardIndex;
}

bool PlayerDataHandler::HasData() {
    if (!Store().has(PLAYER_DATA))
        return false;
    // Not a plain query: loading refreshes both caches, and a record that cannot be read is
    // replaced by a first-run one on the way. The answer is then still true, so callers do not
    // create a second record.
    RefreshCaches(LoadData());
    return true;
}

void PlayerDataHandler::SaveData(const PlayerData& playerData) {
    bool exact = true;
    std::string text = playerData.ToText(&exact);
    // Store() may drop the caches when the store has changed, so it has to be called before
    // RefreshCaches fills them.
    engine::Preferences& store = Store();
    store.set(PLAYER_DATA, text);
    // Every save point is durable when it returns: a phone's system kills background games without
    // warning, and a flush is one small transaction.
    if (!store.flush())
        engine::log::error(
            "PlayerDataHandler: the player record could not be written to disk; it is "
            "kept in memory and written with the next save. key={}",
            PLAYER_DATA);
    if (exact) {
        // What a read of this text gives: the record within its ranges.
        PlayerData read = playerData;
        // The text keeps the values as given, and only this copy is limited. Saving 100,000,050
        // coins writes that number, but the cache and later reads give 99,999,999.
        read.ClampToRanges(ShippedLevels::Current());
        RefreshCaches(read);
        lastParsed_ = Parsed{std::move(text), std::move(read)};
    } else {
        PlayerData read = playerData;
        read.ClampToRanges(ShippedLevels::Current());
        RefreshCaches(read);
        // The text now holds replacement characters and no longer matches the record in memory, so
        // the next LoadData has to parse what was really stored.
        lastParsed_.reset();
    }
}

PlayerData PlayerDataHandler::LoadData() {
    engine::Preferences& store = Store();
    const std::optional<std::string> text = store.get(PLAYER_DATA);
    // Nothing is saved here. Getters can be used before a record exists, and the first update then
    // starts from these values.
    if (!text)
        return FirstRunData();
    // Comparing the text catches a record changed directly in the store, and still saves parsing
    // it again for each getter.
    if (lastParsed_ && lastParsed_->text == *text)
        return lastParsed_->data;
    std::string error;
    if (std::optional<PlayerData> data = PlayerData::FromText(*text, error)) {
        for (const std::string& change : data->ClampToRanges(ShippedLevels::Current()))
            engine::log::warning("PlayerDataHandler: stored value out of range, clamped. {}", change);
        // Pairs the original text with the limited values, so the warnings above are not repeated
        // while the text stays the same. The store itself gets the limited values only with the
        // next save.
        lastParsed_ = Parsed{*text, *data};
        return *std::move(data);
    }
    return Recover(store, *text, error);
}

PlayerData PlayerDataHandler::Recover(engine::Preferences& store, const std::string& text,
                                      const std::string& error) {
    std::string backupKey = PLAYER_DATA_BACKUP;
    // Looks for a key that is free or already holds this same text. The first is the plain backup
    // key, then the one ending in _2, then _3, so an earlier, different copy is not overwritten.
    for (int n = 2;; ++n) {
        const std::optional<std::string> kept = store.get(backupKey);
        if (!kept || *kept == text)
            break;
        backupKey = std::string(PLAYER_DATA_BACKUP) + "_" + std::to_string(n);
    }
    // Must come before SaveData below, which overwrites the damaged text under the main key.
    store.set(backupKey, text);
    engine::log::error(
        "PlayerDataHandler: stored player data cannot be read; it is kept aside and a new record is started. "
        "key={} backupKey={} error={}",
        PLAYER_DATA, backupKey, error);
    // The player is told once the start-up has had its chance to restore the record from the account.
    if (engine::World* world = engine::World::current())
        world->services().get<engine::PlayerNotices>().post(engine::PlayerNotices::DamagedProgress);
    const PlayerData fresh = FirstRunData();
    // The save flushes the kept copy with the fresh record: it is the only trace of that progress.
    SaveData(fresh);
    return fresh;
}

PlayerData PlayerDataHandler::FirstRunData() {
    const CoinManager* coins = CoinManager::Instance();
    // Without a CoinManager instance, the built-in starting amount is used.
    return FirstRunData(coins ? coins->InitialCoins() : DefaultInitialCoins);
}

PlayerData PlayerDataHandler::FirstRunData(std::int32_t initialCoins) {
    PlayerData d;
    d.TotalCoins = initialCoins;
    // PlayerData's own default is 0 for each tool; only a first-run record starts with one.
    d.SawCount = d.HammerCount = d.KeyCount = d.CoolerCount = d.MagnetCount = 1;
    return d;
}

bool PlayerDataHandler::CreateFirstRunDataIfMissing() {
    if (HasData())
        return false;
    SaveData(FirstRunData());
    return true;
}

// Loads the record afresh and writes all of it back, so members the change does not touch keep
// their values. Each call is a full save with a flush; several changes that belong together are
// better made in one lambda.
template <class Change>
void PlayerDataHandler::Update(Change change) {
    PlayerData data = LoadData();
    change(data);
    SaveData(data);
}

bool PlayerDataHandler::IsColorBlindAid() {
    // Has its own key outside the player record, so replacing a damaged record leaves this setting
    // alone. An absent value, or one other than "1", means off.
    const std::optional<std::string> value = Store().get(COLOR_BLIND_AID);
    return value && *value == "1";
}

void PlayerDataHandler::UpdateColorBlindAid(bool on) {
    engine::Preferences& store = Store();
    store.set(COLOR_BLIND_AID, on ? "1" : "0");
    if (!store.flush())
        engine::log::error("PlayerDataHandler: the colour-blind setting could not be written to disk. key={}",
                           COLOR_BLIND_AID);
}

void PlayerDataHandler::EnableRemoveAds() {
    Update([](PlayerData& d) { d.RemoveAds = 1; });
}
bool PlayerDataHandler::IsRemovedAds() {
    return LoadData().RemoveAds == 1;
}

std::int32_t PlayerDataHandler::GetCurrentLevel() {
    return LoadData().CurrentLevel;
}
void PlayerDataHandler::UpdateCurrentLevel(std::int32_t newLevel) {
    Update([&](PlayerData& d) { d.CurrentLevel = newLevel; });
}
std::int32_t PlayerDataHandler::GetTargetLevel() {
    return LoadData().TargetLevel;
}
void PlayerDataHandler::UpdateTargetLevel(std::int32_t newLevel) {
    Update([&](PlayerData& d) { d.TargetLevel = newLevel; });
}

std::string PlayerDataHandler::GetUserName() {
    return LoadData().UserName;
}
void PlayerDataHandler::UpdateUserName(std::string_view userName) {
    Update([&](PlayerData& d) { d.UserName = std::string(userName); });
}

void PlayerDataHandler::CheckCachesAgainstStore() {
    // Another store than the one the caches came from, or one without a record (a new store may
    // reuse the address of one that is gone), means the caches are not loaded.
    if (!Store().has(PLAYER_DATA)) {
        CurrentTotalCoin = -1;
        CurrentRewardIndex = -1;
    }
}

std::int32_t PlayerDataHandler::GetTotalCoin() {
    // Has to run before the cached value is used. The cache is not compared with the stored text,
    // so code that writes the record straight to the store must follow it with ResetCaches or
    // HasData, or the old total is returned.
    CheckCachesAgainstStore();
    if (CurrentTotalCoin < 0)
        CurrentTotalCoin = LoadData().TotalCoins;
    return CurrentTotalCoin;
}
void PlayerDataHandler::UpdateTotalCoin(std::int32_t newCoin) {
    Update([&](PlayerData& d) { d.TotalCoins = newCoin; });
}

float PlayerDataHandler::GetSoundValue() {
    return LoadData().SoundValue;
}
void PlayerDataHandler::UpdateSoundValue(float value) {
    Update([&](PlayerData& d) { d.SoundValue = value; });
}
float PlayerDataHandler::GetMusicValue() {
    return LoadData().MusicValue;
}
void PlayerDataHandler::UpdateMusicValue(float value) {
    Update([&](PlayerData& d) { d.MusicValue = value; });
}

std::int32_t PlayerDataHandler::GetCurrentRewardIndex() {
    CheckCachesAgainstStore();
    if (CurrentRewardIndex < 0)
        CurrentRewardIndex = LoadData().CurrentRewardIndex;
    return CurrentRewardIndex;
}
void PlayerDataHandler::UpdateCurrentRewardIndex(std::int32_t newIndex) {
    Update([&](PlayerData& d) { d.CurrentRewardIndex = newIndex; });
}

std::string PlayerDataHandler::GetTimeOfLastReward() {
    if (!HasData())
        return {};
    return LoadData().TimeOfLastReward;
}
void PlayerDataHandler::UpdateTimeOfLastReward(std::string_view timeOfLastReward) {
    Update([&](PlayerData& d) { d.TimeOfLastReward = std::string(timeOfLastReward); });
}

bool PlayerDataHandler::IsWatchedTutorial() {
    return LoadData().WatchedTutorial == 1;
}
void PlayerDataHandler::UpdateWatchedTutorial() {
    Update([](PlayerData& d) { d.WatchedTutorial = 1; });
}

std::int32_t PlayerDataHandler::GetStar(std::int32_t level) {
    // The loop keeps the temporary record alive because it binds directly to a member of it. Going
    // through a function that returns a reference to the list would lose that before C++23.
    for (const StarData& s : LoadData().ListStarData)
        if (s.Level == level)
            return s.Star;
    // Also the answer for a level that has no entry, so 0 alone does not tell whether the level
    // was completed.
    return 0;
}

void PlayerDataHandler::UpdateStar(std::int32_t level, std::int32_t star) {
    PlayerData data = LoadData();
    auto it = std::find_if(data.ListStarData.begin(), data.ListStarData.end(),
                           [&](const StarData& s) { return s.Level == level; });
    // Keeps the best result: with 2 stars stored, 3 replaces them and 1 returns without saving. A
    // first result of 0 stars is still added.
    if (it == data.ListStarData.end()) {
        data.ListStarData.emplace_back(level, star);
    } else if (it->Star < star) {
        it->Star = star;
    } else {
        return;
    }
    SaveData(data);
}

void PlayerDataHandler::UpdatePurchasedProduct(std::string_view productId) {
    PlayerData data = LoadData();
    auto& ids = data.ListPurchasedProduct;
    // A repeated id returns before the save, so the list holds it once and nothing is written.
    if (std::find(ids.begin(), ids.end(), productId) != ids.end())
        return;
    ids.emplace_back(productId);
    SaveData(data);
}

bool PlayerDataHandler::IsPurchasedProduct(std::string_view productId) {
    const auto ids = LoadData().ListPurchasedProduct;
    return std::find(ids.begin(), ids.end(), productId) != ids.end();
}

std::int32_t PlayerDataHandler::GetSawCount() {
    return LoadData().SawCount;
}
// The value is added to the count, not stored as the new count, so spending one saw is -1.
void PlayerDataHandler::UpdateSawCount(std::int32_t value) {
    Update([&](PlayerData& d) { d.SawCount = Add(d.SawCount, value); });
}
std::int32_t PlayerDataHandler::GetHammerCount() {
    return LoadData().HammerCount;
}
void PlayerDataHandler::UpdateHammerCount(std::int32_t value) {
    Update([&](PlayerData& d) { d.HammerCount = Add(d.HammerCount, value); });
}
std::int32_t PlayerDataHandler::GetKeyCount() {
    return LoadData().KeyCount;
}
void PlayerDataHandler::UpdateKeyCount(std::int32_t value) {
    Update([&](PlayerData& d) { d.KeyCount = Add(d.KeyCount, value); });
}
std::int32_t PlayerDataHandler::GetCoolerCount() {
    return LoadData().CoolerCount;
}
void PlayerDataHandler::UpdateCoolerCountt(std::int32_t value) {
    Update([&](PlayerData& d) { d.CoolerCount = Add(d.CoolerCount, value); });
}
std::int32_t PlayerDataHandler::GetMagnetCount() {
    return LoadData().MagnetCount;
}
// No cap is applied here. From 9,995, a value of 10 writes 10,005, which reads back as 9,999;
// MireloRewardCatalog passes 4 instead, so that the stored number stays in range too.
void PlayerDataHandler::UpdateMagnetCount(std::int32_t value) {
    Update([&](PlayerData& d) { d.MagnetCount = Add(d.MagnetCount, value); });
}

}  // namespace Quillory
