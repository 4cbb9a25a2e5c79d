// The game's cloud-save and gift-code adapters over an in-memory player store.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/online/MireloCloudSaveAdapter.h"
#include "game/online/MireloGiftCodeRewardAdapter.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using online::GameCloudSaveData;
using online::MireloCloudStarData;
using Stars = std::vector<MireloCloudStarData>;
using Products = std::vector<std::string>;

// Remembers how deeply cloud-save notifications were suspended at each write.
class DepthRecordingPreferences final : public engine::Preferences {
  public:
    // Everything but `set` passes straight through to `inner`, so wrapping the store changes
    // nothing that the code under test can read back.
    bool has(std::string_view key) const override { return inner.has(key); }
    std::optional<std::string> get(std::string_view key) const override { return inner.get(key); }
    void set(std::string_view key, std::string_view value) override {
        // The depth is sampled before the value reaches `inner`, while the caller is still inside
        // whatever suspension it opened. Each `set` adds one entry, so writing several keys gives
        // several entries.
        depths.push_back(online::GoogleSdkRuntime::SuppressDirtyDepth());
        inner.set(key, value);
    }
    void remove(std::string_view key) override { inner.remove(key); }
    bool flush() override { return inner.flush(); }

    // Public so that a test can take a value out of the store directly, without going through the
    // player record's own code.
    engine::MemoryPreferences inner;
    // Depths in call order. Writes made while a test prepares its record land here too, so a test
    // clears the list before the step it measures.
    std::vector<int> depths;
};

// Gives each test a fixed clock and its own recording store, registered as the world's
// preferences. The player record is reached through static functions, so whatever they hold has to
// be reset around each test.
class CloudSaveAdapterTest : public ::testing::Test {
  protected:
    static constexpr std::int64_t Now = 1'767'000'000;
    void SetUp() override {
        engine::setUnixTimeOverride(Now);
        // The raw pointer is taken before ownership moves to the world's services. It stays usable
        // only while that service is registered, so a test that replaced the store would leave
        // `prefs` dangling.
        auto p = std::make_unique<DepthRecordingPreferences>();
        prefs = p.get();
        sw->services().set<engine::Preferences>(std::move(p));
        PlayerDataHandler::SetStore(nullptr);
    }
    void TearDown() override {
        engine::setUnixTimeOverride(std::nullopt);
        // The cached record is static and would outlive this test's store, so it is dropped here
        // rather than seen by the next test.
        PlayerDataHandler::ResetCaches();
    }
    // Current and target level start out equal, and the fields not passed keep their defaults.
    // Tests that need the two levels to differ, or need tool counts, change the returned copy.
    static GameCloudSaveData Doc(int level, int coins, Stars stars = {}, Products products = {}) {
        GameCloudSaveData d;
        d.current_level = level;
        d.target_level = level;
        d.total_coins = coins;
        d.star_data = std::move(stars);
        d.purchased_products = std::move(products);
        return d;
    }

    engine::testing::SteppedWorld sw;
    DepthRecordingPreferences* prefs = nullptr;
    MireloCloudSaveAdapter adapter;
};

TEST_F(CloudSaveAdapterTest, TheSnapshotCopiesThePlayerRecord) {
    PlayerData d = PlayerDataHandler::FirstRunData(940);
    d.CurrentLevel = 12;
    d.TargetLevel = 13;
    d.ListStarData = {{1, 3}, {2, 1}};
    d.ListPurchasedProduct = {"com.tessivane.gp99"};
    d.SawCount = 2;
    d.MagnetCount = 7;
    PlayerDataHandler::SaveData(d);
    const GameCloudSaveData s = adapter.BuildSnapshot();
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.saved_at, Now);
    EXPECT_EQ(s.current_level, 12);
    EXPECT_EQ(s.target_level, 13);
    EXPECT_EQ(s.total_coins, 940);
    EXPECT_EQ(s.star_data, (Stars{{1, 3}, {2, 1}}));
    EXPECT_EQ(s.purchased_products, Products{"com.tessivane.gp99"});
    EXPECT_EQ(s.saw_count, 2);
    // Not set above: the one hammer comes from the first-run record, which shows that untouched
    // fields are copied as well.
    EXPECT_EQ(s.hammer_count, 1);
    EXPECT_EQ(s.magnet_count, 7);
    EXPECT_EQ(adapter.Serialize(s), s.ToJsonText());
    // With no snapshot to write, the text is that of a default document, not an empty string.
    EXPECT_EQ(adapter.Serialize(std::nullopt), GameCloudSaveData().ToJsonText());

    PlayerDataHandler::SetStore(nullptr);
    // The record is removed underneath its handler, so the caches must be dropped as well;
    // otherwise the next snapshot could still be built from the cached 940 coins.
    prefs->inner.remove(PlayerDataHandler::PLAYER_DATA);
    PlayerDataHandler::ResetCaches();
    EXPECT_EQ(adapter.BuildSnapshot().total_coins, PlayerDataHandler::DefaultInitialCoins)
        << "a first run's record is made first";
}

TEST_F(CloudSaveAdapterTest, MergeKeepsTheLargerOfEverything) {
    GameCloudSaveData local = Doc(12, 940, {{1, 3}, {2, 1}}, {"a", ""});
    local.version = 1;
    local.saw_count = 5;
    local.hammer_count = 0;
    GameCloudSaveData remote = Doc(20, 1200, {{2, 2}, {5, 3}, {0, 3}}, {"b", "a"});
    remote.version = 3;
    remote.target_level = 9;
    remote.saw_count = 1;
    remote.hammer_count = 4;
    remote.saved_at = Now + 999;

    const auto merged = adapter.Merge(local, remote);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->version, 3);
    EXPECT_EQ(merged->saved_at, Now) << "made now; neither copy's time decides anything";
    EXPECT_EQ(merged->current_level, 20);
    // Each field is merged by itself: the target is the larger of 12 and 9 even though the current
    // level became 20, so a merged target can lie below the merged current level.
    EXPECT_EQ(merged->target_level, 12);
    EXPECT_EQ(merged->total_coins, 1200);
    EXPECT_EQ(merged->saw_count, 5);
    EXPECT_EQ(merged->hammer_count, 4);
    // Level 2 takes the better of 1 and 2 stars, levels found on one side are kept, and the entry
    // for level 0 is dropped.
    EXPECT_EQ(merged->star_data, (Stars{{1, 3}, {2, 2}, {5, 3}}));
    EXPECT_EQ(merged->purchased_products, (Products{"a", "b"}));

    // With only one copy present it comes back unchanged, without the merge's tidying: `remote`
    // keeps its level 0 star entry and its later time, and `local` keeps its empty product name.
    EXPECT_EQ(adapter.Merge(std::nullopt, remote), remote);
    EXPECT_EQ(adapter.Merge(local, std::nullopt), local);
    EXPECT_FALSE(adapter.Merge(std::nullopt, std::nullopt));
}

TEST_F(CloudSaveAdapterTest, TheTutorialSeenOnEitherCopyStaysSeen) {
    MireloCloudSaveAdapter adapter;
    PlayerData fresh = PlayerDataHandler::FirstRunData(500);
    PlayerDataHandler::SaveData(fresh);
    EXPECT_EQ(adapter.BuildSnapshot().watched_tutorial, 0);

    // A restored account (level 30, tutorial seen) on a fresh install: no tutorial again.
    GameCloudSaveData restored = Doc(30, 900);
    restored.watched_tutorial = 1;
    const auto merged = adapter.Merge(adapter.BuildSnapshot(), restored);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->watched_tutorial, 1);
    adapter.ApplySnapshot(merged);
    EXPECT_TRUE(PlayerDataHandler::IsWatchedTutorial());
    EXPECT_EQ(adapter.BuildSnapshot().watched_tutorial, 1);

    // A copy that never saw it does not bring it back; a hostile value is only "seen".
    adapter.ApplySnapshot(Doc(30, 900));
    EXPECT_TRUE(PlayerDataHandler::IsWatchedTutorial());
    GameCloudSaveData odd = Doc(1, 0);
    odd.watched_tutorial = 7;
    EXPECT_EQ(MireloCloudSaveAdapter::Sanitize(odd, {}, 100).watched_tutorial, 1);
}

TEST_F(CloudSaveAdapterTest, StarAndProductMerges) {
    // The result is sorted by level with one entry for each. Repeats within a single copy also
    // collapse to the best, so 2, 3 and 1 stars on level 4 give 3. Levels below 1 are dropped, but
    // a level with 0 stars is a valid entry and stays.
    struct StarCase {
        Stars local, remote, merged;
    } stars[] = {
        {{}, {}, {}},
        {{{3, 1}}, {}, {{3, 1}}},
        {{{9, 1}, {2, 2}}, {{2, 3}, {9, 0}}, {{2, 3}, {9, 1}}},
        {{{4, 2}, {4, 3}, {4, 1}}, {}, {{4, 3}}},
        {{{-1, 3}, {0, 2}}, {{0, 3}, {7, 0}}, {{7, 0}}},
    };
    for (const auto& c : stars)
        EXPECT_EQ(MireloCloudSaveAdapter::MergeStars(c.local, c.remote), c.merged);

    // Products keep the order of first appearance, local ones first. Empty names are dropped, and
    // names are compared exactly, so "x" and "X" are two products.
    struct ProductCase {
        Products local, remote, merged;
    } products[] = {
        {{}, {}, {}},
        {{"a", ""}, {"b", "a"}, {"a", "b"}},
        {{"", ""}, {""}, {}},
        {{"x", "x"}, {"X"}, {"x", "X"}},
        {{}, {"b", "c", "b"}, {"b", "c"}},
    };
    for (const auto& c : products)
        EXPECT_EQ(MireloCloudSaveAdapter::MergeProducts(c.local, c.remote), c.merged);
}

TEST_F(CloudSaveAdapterTest, AServerCopyIsBroughtIntoTheRecordsRanges) {
    constexpr int max = std::numeric_limits<std::int32_t>::max();
    GameCloudSaveData hostile = Doc(max, max, {{1, 99}, {2, -4}, {101, 3}, {-3, 3}, {100, 2}},
                                    {"com.tessivane.gp99", "free_everything", ""});
    hostile.target_level = -7;
    hostile.saw_count = max;
    hostile.hammer_count = -10;
    hostile.key_count = 12;
    const std::set<std::string> known{"com.tessivane.gp99"};
    const GameCloudSaveData s = MireloCloudSaveAdapter::Sanitize(hostile, known, 100);
    // The level may stand one past the last one, for a player who has finished them all: with 100
    // levels the limit is 101. Star entries stop at 100 itself, which is why the one for 101 is
    // dropped below.
    EXPECT_EQ(s.current_level, 101);
    EXPECT_EQ(s.target_level, 0);
    EXPECT_EQ(s.total_coins, PlayerData::MaxCoins);
    EXPECT_EQ(s.saw_count, PlayerData::MaxToolCount);
    EXPECT_EQ(s.hammer_count, 0);
    EXPECT_EQ(s.key_count, 12);
    // Star counts are clamped to 0 to 3, so 99 becomes 3 and -4 becomes 0, whereas entries for
    // levels outside 1 to 100 are removed altogether.
    EXPECT_EQ(s.star_data, (Stars{{1, 3}, {2, 0}, {100, 2}}));
    EXPECT_EQ(s.purchased_products, Products{"com.tessivane.gp99"});

    // Through Deserialize the store's own product list decides what is kept.
    const auto read = adapter.Deserialize(
        R"({"current_level":5000,"purchased_products":["com.tessivane.gp99","nope"],"total_coins":-5})");
    ASSERT_TRUE(read);
    // Written against the shipped level count, not a number, so that adding levels does not break
    // the test.
    EXPECT_EQ(read->current_level, ShippedLevels::Current() + 1);
    EXPECT_EQ(read->total_coins, 0);
    EXPECT_EQ(read->purchased_products, Products{"com.tessivane.gp99"});
}

TEST_F(CloudSaveAdapterTest, AnUnreadableServerCopyIsLoggedAndGivesNone) {
    engine::log::LogCapture log;
    EXPECT_FALSE(adapter.Deserialize(""));
    // Empty text gives no copy but is not a parse failure. This check has to come before the
    // malformed input below, because the capture keeps what was logged earlier.
    EXPECT_FALSE(log.contains("Cloud save parse failed."));
    EXPECT_FALSE(adapter.Deserialize(R"({"total_coins":"lots"})"));
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "Cloud save parse failed. member 'total_coins'"));
    EXPECT_FALSE(adapter.Deserialize("{oops"));
}

TEST_F(CloudSaveAdapterTest, ApplyingWritesTheRecordWithNotificationsHeldBack) {
    PlayerData before = PlayerDataHandler::FirstRunData(940);
    before.CurrentLevel = 12;
    before.SoundValue = 0.25f;
    before.WatchedTutorial = 1;
    PlayerDataHandler::SaveData(before);
    // Saving the starting record also went through `set`, outside any suspension. Those entries
    // must go, or the check for a depth of 1 would fail on them.
    prefs->depths.clear();

    GameCloudSaveData s = Doc(0, -5, {{1, 3}, {4, 2}}, {"com.tessivane.gp99"});
    s.target_level = 20;
    s.saw_count = -2;
    s.cooler_count = 6;
    adapter.ApplySnapshot(s);
    const PlayerData after = PlayerDataHandler::LoadData();
    EXPECT_EQ(after.CurrentLevel, 1) << "a level of 0 is applied as 1";
    EXPECT_EQ(after.TargetLevel, 20);
    EXPECT_EQ(after.TotalCoins, 0) << "-5 coins are applied as 0";
    EXPECT_EQ(after.ListStarData, (std::vector<StarData>{{1, 3}, {4, 2}}));
    EXPECT_EQ(after.ListPurchasedProduct, Products{"com.tessivane.gp99"});
    EXPECT_EQ(after.SawCount, 0);
    EXPECT_EQ(after.CoolerCount, 6);
    EXPECT_EQ(after.SoundValue, 0.25f) << "settings stay local";
    // The snapshot's own flag was left at its default, so the 1 saved before is what survives.
    EXPECT_EQ(after.WatchedTutorial, 1);

    // Without this guard the loop below would pass on an empty list, even if nothing had been
    // written.
    ASSERT_FALSE(prefs->depths.empty());
    for (int depth : prefs->depths)
        EXPECT_EQ(depth, 1) << "the record is written with notifications held back";
    EXPECT_EQ(online::GoogleSdkRuntime::SuppressDirtyDepth(), 0) << "and they resume afterwards";

    prefs->depths.clear();
    adapter.ApplySnapshot(std::nullopt);
    EXPECT_TRUE(prefs->depths.empty());
}

TEST(GiftCodeRewardAdapterTest, NamesAndIdsOfTheCatalogue) {
    MireloGiftCodeRewardAdapter adapter;
    // An `item` of 0 marks a key that must not resolve. Names match in any letter case, and
    // numeric keys count only as whole numbers from 1 to 6, so "1.5" and a number too large for an
    // id are refused.
    struct Case {
        const char* key;
        std::int32_t item;
    } named[] = {
        {"coins", 1},
        {"Coin", 1},
        {"SAW", 2},
        {"saws", 2},
        {"hammer", 3},
        {"keys", 4},
        {"cooler", 5},
        {"Magnets", 6},
        {"gems", 0},
        {"", 0},
        {"gold", 1},
        {"Total_Coins", 1},
        // Trimmed of any white space, ASCII or not (U+00A0, U+2003, U+3000).
        {" coins ", 1},
        {"\u00a0saw\u2003", 2},
        {" \t\u3000", 0},
        // Any other key is an item id written as an integer.
        {"1", 1},
        {" 6 ", 6},
        {"+2", 2},
        {"7", 0},
        {"0", 0},
        {"-1", 0},
        {"1.5", 0},
        {"99999999999", 0},
    };
    for (const auto& c : named) {
        online::GiftCodeRewardItem item;
        EXPECT_EQ(adapter.TryResolveNamedReward(c.key, 5, item), c.item != 0) << c.key;
        // The output item is compared only after a success; what a refused key leaves in it is not
        // part of the test.
        if (c.item != 0) {
            EXPECT_EQ(item, (online::GiftCodeRewardItem{c.item, 5})) << c.key;
        }
    }
    online::GiftCodeRewardItem item;
    EXPECT_TRUE(adapter.TryResolveItemReward(6, 2, item));
    EXPECT_EQ(item, (online::GiftCodeRewardItem{6, 2}));
    EXPECT_FALSE(adapter.TryResolveItemReward(7, 2, item));
    EXPECT_FALSE(adapter.TryResolveItemReward(0, 2, item));
    // A known item with an amount of 0 is refused too.
    EXPECT_FALSE(adapter.TryResolveItemReward(1, 0, item));
    EXPECT_EQ(adapter.GetRewardDisplayName(3), "Hammer");
    EXPECT_EQ(adapter.BuildRewardSummary({{1, 150}, {2, 2}}), "Coins x150, Saw x2");
}

TEST(GiftCodeRewardAdapterTest, RewardMapsByItemIdOrSynonymInTheServersOrder) {
    MireloGiftCodeRewardAdapter adapter;
    using Items = std::vector<online::GiftCodeRewardItem>;
    // Keys that name the same item are not added together: "gold", "total_coins" and " coins "
    // give three separate coin entries. The order case puts "saw" before "coins" and "3", which
    // sorting by key would reverse.
    struct Case {
        const char* name;
        const char* reward;
        Items items;
    } cases[] = {
        {"item id", R"({"rewards": {"1": 500}})", {{1, 500}}},
        {"synonyms and padded keys",
         R"({"rewards": {"gold": 5, "total_coins": 6, " coins ": 7}})",
         {{1, 5}, {1, 6}, {1, 7}}},
        {"white-space keys are dropped",
         "{\"item_map\": {\"  \": 3, \"\u3000\u00a0\": 4, \"saw\": 1}}",
         {{2, 1}}},
        {"server order, not by name",
         R"({"rewards": {"saw": 1, "coins": 5, "3": 2}})",
         {{2, 1}, {1, 5}, {3, 2}}},
        {"unknown ids and names", R"({"rewards": {"9": 1, "gems": 2}})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const online::Json reward = online::Json::parse(c.reward);
        EXPECT_EQ(online::GiftCodeRedeemService::ResolveRewards(&reward, &adapter), c.items);
    }
    EXPECT_EQ(adapter.BuildRewardSummary({{2, 1}, {1, 5}}), "Saw x1, Coins x5");
}

TEST_F(CloudSaveAdapterTest, GiftCodeRewardsAreStoredInTheRecord) {
    PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData(940));
    MireloGiftCodeRewardAdapter adapter;
    EXPECT_TRUE(adapter.ApplyReward({1, 100}));
    EXPECT_TRUE(adapter.ApplyReward({4, 3}));
    EXPECT_FALSE(adapter.ApplyReward({9, 3}));
    // Reporting the rewards does not grant them a second time: the coins below come to 1040, not
    // 1140.
    adapter.OnRewardsApplied({{1, 100}, {4, 3}});
    // Dropping the caches makes the totals below come from the store, which proves that the
    // rewards were written.
    PlayerDataHandler::ResetCaches();
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 1040);
    // The first-run record holds one key and the reward adds three; the refused item 9 changes
    // neither total.
    EXPECT_EQ(PlayerDataHandler::GetKeyCount(), 4);
}

}  // namespace
}  // namespace Quillory
