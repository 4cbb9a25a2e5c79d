/*
 * Translates between the stored player record and the cloud save document, and reconciles two such
 * documents. On the way out, the record is read into a snapshot and serialized. On the way in,
 * text is parsed and sanitized before anyone sees it, merged with a local snapshot if the caller
 * asks, and written back over the record. The functions here keep no state between calls; the
 * record itself is reached through PlayerDataHandler. Merging does no range checks, so it relies
 * on inputs that are already within range.
 */
#include "game/online/MireloCloudSaveAdapter.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/PlayerRecordEvents.h"
#include "game/progress/ProductTable.h"
#include "game/progress/ShippedLevels.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"

namespace Quillory {
namespace {

using online::GameCloudSaveData;
using online::MireloCloudStarData;

// Resumes the notifications however the save ends.
class SuppressedNotifications {
  public:
    SuppressedNotifications() { Set(true); }
    ~SuppressedNotifications() { Set(false); }
    // A copy's destructor would resume the notifications while the first object still needs them
    // quiet.
    SuppressedNotifications(const SuppressedNotifications&) = delete;
    SuppressedNotifications& operator=(const SuppressedNotifications&) = delete;

  private:
    static void Set(bool suppress) { online::GoogleSdkRuntime::SuppressCloudSaveNotifications(suppress); }
};

// Requires lo <= hi, as std::clamp is undefined otherwise.
std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::clamp(v, lo, hi);
}

}  // namespace

// The first-run record is created before the load, so a snapshot can be built or applied before
// the player has saved anything.
PlayerData MireloCloudSaveAdapter::ReadPlayerData() {
    PlayerDataHandler::CreateFirstRunDataIfMissing();
    return PlayerDataHandler::LoadData();
}

GameCloudSaveData MireloCloudSaveAdapter::BuildSnapshot() {
    const PlayerData data = ReadPlayerData();
    GameCloudSaveData s;
    s.version = 1;
    s.saved_at = engine::unixTimeSeconds();
    s.current_level = data.CurrentLevel;
    s.target_level = data.TargetLevel;
    s.total_coins = data.TotalCoins;
    for (const StarData& star : data.ListStarData)
        s.star_data.push_back({star.Level, star.Star});
    s.purchased_products = data.ListPurchasedProduct;
    s.saw_count = data.SawCount;
    s.hammer_count = data.HammerCount;
    s.key_count = data.KeyCount;
    s.cooler_count = data.CoolerCount;
    s.magnet_count = data.MagnetCount;
    // Only a stored 1 counts as seen; any other value goes out as 0.
    s.watched_tutorial = data.WatchedTutorial == 1 ? 1 : 0;
    return s;
}

// Keeps first-seen order, local ids before remote ones, and drops empty ids and repeats, even
// repeats within one list. Local {a, b} with remote {b, c} gives {a, b, c}.
std::vector<std::string> MireloCloudSaveAdapter::MergeProducts(
    const std::vector<std::string>& localProducts, const std::vector<std::string>& remoteProducts) {
    std::vector<std::string> merged;
    for (const auto* list : {&localProducts, &remoteProducts})
        for (const std::string& id : *list)
            if (!id.empty() && std::find(merged.begin(), merged.end(), id) == merged.end())
                merged.push_back(id);
    return merged;
}

// Folds one list into the map, keeping the best star count per level, so calling it once per copy
// merges them. Levels of 0 or below are skipped.
void MireloCloudSaveAdapter::AddStars(std::map<std::int32_t, std::int32_t>& map,
                                      const std::vector<MireloCloudStarData>& stars) {
    for (const MireloCloudStarData& s : stars) {
        if (s.level <= 0)
            continue;
        // When the level is already present, emplace changes nothing and returns the existing
        // entry, which the next test then raises if needed.
        auto [it, added] = map.emplace(s.level, s.star);
        if (!added && s.star > it->second)
            it->second = s.star;
    }
}

// The result is ordered by level, because the map is. Local {3: 1, 1: 2} with remote {3: 2} gives
// {1: 2, 3: 2}.
std::vector<MireloCloudStarData> MireloCloudSaveAdapter::MergeStars(
    const std::vector<MireloCloudStarData>& localStars, const std::vector<MireloCloudStarData>& remoteStars) {
    std::map<std::int32_t, std::int32_t> map;
    AddStars(map, localStars);
    AddStars(map, remoteStars);
    std::vector<MireloCloudStarData> merged;
    merged.reserve(map.size());
    for (const auto& [level, star] : map)
        merged.push_back({level, star});
    return merged;
}

// With one side absent the other is returned unchanged, its saved_at included; with both absent
// the result is empty. Otherwise each number takes the larger value, not the sum: 50 and 80 coins
// give 80.
std::optional<GameCloudSaveData> MireloCloudSaveAdapter::Merge(
    const std::optional<GameCloudSaveData>& localData, const std::optional<GameCloudSaveData>& remoteData) {
    if (!localData)
        return remoteData;
    if (!remoteData)
        return localData;
    const GameCloudSaveData& l = *localData;
    const GameCloudSaveData& r = *remoteData;
    GameCloudSaveData m;
    m.version = std::max(l.version, r.version);
    m.saved_at = engine::unixTimeSeconds();
    m.current_level = std::max(l.current_level, r.current_level);
    m.target_level = std::max(l.target_level, r.target_level);
    m.total_coins = std::max(l.total_coins, r.total_coins);
    m.star_data = MergeStars(l.star_data, r.star_data);
    m.purchased_products = MergeProducts(l.purchased_products, r.purchased_products);
    m.saw_count = std::max(l.saw_count, r.saw_count);
    m.hammer_count = std::max(l.hammer_count, r.hammer_count);
    m.key_count = std::max(l.key_count, r.key_count);
    m.cooler_count = std::max(l.cooler_count, r.cooler_count);
    m.magnet_count = std::max(l.magnet_count, r.magnet_count);
    m.watched_tutorial = std::max(l.watched_tutorial, r.watched_tutorial);
    return m;
}

// An empty snapshot leaves the record untouched. The stored record is the starting point, so
// fields the snapshot does not carry keep their values.
void MireloCloudSaveAdapter::ApplySnapshot(const std::optional<GameCloudSaveData>& snapshot) {
    if (!snapshot)
        return;
    const GameCloudSaveData& s = *snapshot;
    PlayerData data = ReadPlayerData();
    // Sanitize lets a level of 0 through, as in a default snapshot; here it becomes 1.
    data.CurrentLevel = std::max(1, s.current_level);
    data.TargetLevel = std::max(1, s.target_level);
    data.TotalCoins = std::max(0, s.total_coins);
    // Stars and products are replaced, not merged, so local ones survive only if the caller merged
    // them into the snapshot first.
    data.ListStarData.clear();
    for (const MireloCloudStarData& star : s.star_data)
        data.ListStarData.emplace_back(star.level, star.star);
    data.ListPurchasedProduct = s.purchased_products;
    data.SawCount = std::max(0, s.saw_count);
    data.HammerCount = std::max(0, s.hammer_count);
    data.KeyCount = std::max(0, s.key_count);
    data.CoolerCount = std::max(0, s.cooler_count);
    data.MagnetCount = std::max(0, s.magnet_count);
    // A tutorial once seen on any copy stays seen.
    if (s.watched_tutorial >= 1)
        data.WatchedTutorial = 1;
    for (const std::string& change : data.ClampToRanges(ShippedLevels::Current()))
        engine::log::warning("Cloud save: {}", change);
    {
        // The inner scope ends the suppression right after the write, so notifications are back on
        // before the record event is raised.
        SuppressedNotifications quiet;
        PlayerDataHandler::SaveData(data);
    }
    PlayerRecordEvents::Raise();
}

// An absent snapshot is written as a default-constructed one, so the caller still gets a document.
std::string MireloCloudSaveAdapter::Serialize(const std::optional<GameCloudSaveData>& snapshot) {
    return snapshot.value_or(GameCloudSaveData{}).ToJsonText();
}

// Text that does not parse gives an empty result, which Merge treats as a missing copy and so
// keeps the other side.
std::optional<GameCloudSaveData> MireloCloudSaveAdapter::Deserialize(std::string_view json) {
    std::string error;
    auto document = GameCloudSaveData::FromJsonText(json, error);
    if (!document) {
        if (!error.empty())
            engine::log::warning("Cloud save parse failed. {}", error);
        return std::nullopt;
    }
    return Sanitize(std::move(*document), KnownProductIds(), ShippedLevels::Current());
}

GameCloudSaveData MireloCloudSaveAdapter::Sanitize(GameCloudSaveData remote,
                                                   const std::set<std::string>& knownProducts,
                                                   std::int32_t lastShippedLevel) {
    // The current level may be one past the last shipped, for a player who has finished them all.
    // With 20 levels shipped, level 21 is kept, while star entries are kept only for 1 to 20.
    const std::int32_t maxLevel = lastShippedLevel + 1;
    remote.current_level = Clamp(remote.current_level, 0, maxLevel);
    remote.target_level = Clamp(remote.target_level, 0, maxLevel);
    remote.total_coins = Clamp(remote.total_coins, 0, PlayerData::MaxCoins);
    for (std::int32_t* count : {&remote.saw_count, &remote.hammer_count, &remote.key_count,
                                &remote.cooler_count, &remote.magnet_count})
        *count = Clamp(*count, 0, PlayerData::MaxToolCount);
    remote.watched_tutorial = Clamp(remote.watched_tutorial, 0, 1);
    std::erase_if(remote.star_data, [lastShippedLevel](const MireloCloudStarData& s) {
        return s.level < 1 || s.level > lastShippedLevel;
    });
    for (MireloCloudStarData& s : remote.star_data)
        s.star = Clamp(s.star, 0, PlayerData::MaxStars);
    // An empty known set removes every product.
    std::erase_if(remote.purchased_products, [&](const std::string& id) { return !knownProducts.count(id); });
    return remote;
}

// Without a current world or a readable table the set is empty, so Sanitize strips all purchases
// from the remote copy; those in a local snapshot still come through Merge.
std::set<std::string> MireloCloudSaveAdapter::KnownProductIds() {
    std::set<std::string> ids;
    engine::World* world = engine::World::current();
    if (!world)
        return ids;
    std::string error;
    const auto table = ProductTable::Load(world->resources(), error);
    if (!table) {
        engine::log::warning("Cloud save: the store's product list cannot be read ({}); no product is kept",
                             error);
        return ids;
    }
    for (const IAPProduct& p : table->StoreProducts())
        ids.insert(p.productID);
    return ids;
}

}  // namespace Quillory
