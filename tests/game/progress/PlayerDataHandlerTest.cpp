#include "game/progress/PlayerDataHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CountingPreferences.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/SqlitePreferences.h"
#include "game/progress/ShippedLevels.h"

namespace Quillory {
namespace {

using Handler = PlayerDataHandler;
// Spelled out here and not taken from the handler: records already on devices are found under this
// key, so changing it in the handler must fail a test.
constexpr const char* kKey = "QUILLORY_PLAYER_DATA";

// Compared byte for byte, so the order of the members, the missing spaces and 1.0 instead of 1 all
// count. The tool counts of 1 belong to the first-run record; a plain PlayerData has 0.
const std::string kFirstRunText =
    R"({"RemoveAds":0,"CurrentLevel":1,"TargetLevel":1,"TotalCoins":500,"SoundValue":1.0,"MusicValue":1.0,)"
    R"("WatchedTutorial":0,"CurrentRewardIndex":0,"UserName":"","TimeOfLastReward":"","ListStarData":[],)"
    R"("ListPurchasedProduct":[],"SawCount":1,"HammerCount":1,"KeyCount":1,"CoolerCount":1,"MagnetCount":1})";

class PlayerDataHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override { Handler::SetStore(&store); }
    // The handler holds only the address of the store, which is destroyed with the fixture.
    void TearDown() override { Handler::SetStore(nullptr); }
    // Reads through inner, so that looking at the text does not raise the counter some tests
    // compare.
    std::string stored() const { return store.inner.getString(kKey); }
    // Stands for a record written by someone else. It goes around the write counter, and without
    // the reset a getter could still answer from the record before.
    void storeText(const std::string& text) {
        store.inner.set(kKey, text);
        Handler::ResetCaches();
    }

    testing::CountingPreferences store;
};

TEST_F(PlayerDataHandlerTest, FreshInstallGetsTheFirstRunRecordOnce) {
    EXPECT_FALSE(Handler::HasData());
    EXPECT_TRUE(Handler::CreateFirstRunDataIfMissing());
    EXPECT_TRUE(Handler::HasData());
    EXPECT_EQ(stored(), kFirstRunText);
    EXPECT_EQ(Handler::GetTotalCoin(), 500);
    EXPECT_EQ(Handler::GetCurrentLevel(), 1);
    EXPECT_EQ(Handler::GetTargetLevel(), 1);
    EXPECT_FLOAT_EQ(Handler::GetSoundValue(), 1.0f);
    EXPECT_FLOAT_EQ(Handler::GetMusicValue(), 1.0f);
    for (int count : {Handler::GetSawCount(), Handler::GetHammerCount(), Handler::GetKeyCount(),
                      Handler::GetCoolerCount(), Handler::GetMagnetCount()})
        EXPECT_EQ(count, 1);

    Handler::UpdateTotalCoin(77);
    // The changed balance shows that a second call leaves an existing record alone; the result
    // tells whether a record was made.
    EXPECT_FALSE(Handler::CreateFirstRunDataIfMissing());
    EXPECT_EQ(Handler::GetTotalCoin(), 77);
}

TEST_F(PlayerDataHandlerTest, RecordIsOneCompactObjectWithMembersInOrder) {
    PlayerData d = Handler::FirstRunData(500);
    d.RemoveAds = 1;
    d.TotalCoins = 1234;
    // A float is stored in its short form, 0.4, and not as the double it widens to,
    // 0.4000000059604645.
    d.SoundValue = 0.4f;
    d.MusicValue = 0.0f;
    d.UserName = "Ana \"A\"";
    // Level 4 stands before level 2 and stays there: the list is stored in its own order, not
    // sorted.
    d.ListStarData = {{4, 3}, {2, 1}};
    d.ListPurchasedProduct = {"coins_small", "tools_pack"};
    Handler::SaveData(d);
    EXPECT_EQ(
        stored(),
        R"({"RemoveAds":1,"CurrentLevel":1,"TargetLevel":1,"TotalCoins":1234,"SoundValue":0.4,)"
        R"("MusicValue":0.0,"WatchedTutorial":0,"CurrentRewardIndex":0,"UserName":"Ana \"A\"",)"
        R"("TimeOfLastReward":"","ListStarData":[{"Level":4,"Star":3},{"Level":2,"Star":1}],)"
        R"("ListPurchasedProduct":["coins_small","tools_pack"],"SawCount":1,"HammerCount":1,"KeyCount":1,)"
        R"("CoolerCount":1,"MagnetCount":1})");
    EXPECT_EQ(Handler::LoadData(), d);
    // The text and the JSON value are two ways to the same record and have to agree to the byte,
    // or a new member could be added to one and forgotten in the other.
    EXPECT_EQ(d.ToText(), d.ToJson().dump());
}

TEST_F(PlayerDataHandlerTest, TextsAndNumbersSurviveTheStoredForm) {
    PlayerData d;
    // Characters that need escaping (tab, quote, backslash, a control byte) next to one that takes
    // two bytes in UTF-8.
    d.UserName = "tab\tquote\"back\\slash\u00e9\x01";
    d.TimeOfLastReward = "";
    // An empty name, a comma and closing brackets would each break a list that was joined or
    // searched as plain text.
    d.ListPurchasedProduct = {"", "a,b", "]}"};
    d.TotalCoins = PlayerData::MaxCoins;
    d.MagnetCount = PlayerData::MaxToolCount;
    d.SoundValue = 0.1f;
    // Small enough that its short form needs an exponent.
    d.MusicValue = 1e-7f;
    Handler::SaveData(d);
    EXPECT_EQ(stored(), d.ToJson().dump());
    // The added space changes nothing for a JSON parser, but the text is no longer the one just
    // saved.
    storeText(stored() + " ");  // a text not written by this process is parsed afresh
    EXPECT_EQ(Handler::LoadData(), d);

    d.UserName = "bad \xff byte";  // not UTF-8: replaced, never refused
    Handler::SaveData(d);
    // The byte ff becomes U+FFFD, which is the three bytes ef bf bd in UTF-8; the rest of the name
    // is kept.
    EXPECT_EQ(Handler::GetUserName(), "bad \xef\xbf\xbd byte");
}

TEST_F(PlayerDataHandlerTest, RoundTripThroughAReopenedStore) {
    // The seed and the fixture's address in the name make it unlikely that two runs share a
    // directory.
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("quillory_progress_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // A directory left behind by an earlier run could bring an old record with it.
    std::filesystem::remove_all(dir);
    const auto file = dir / "preferences.sqlite3";
    {
        auto sqlite = engine::SqlitePreferences::open(file);
        ASSERT_TRUE(sqlite);
        Handler::SetStore(sqlite.get());
        Handler::CreateFirstRunDataIfMissing();
        Handler::UpdateCurrentLevel(7);
        // The two levels are kept apart: a target of 6 below a current level of 7 is stored as it
        // is.
        Handler::UpdateTargetLevel(6);
        Handler::UpdateTotalCoin(321);
        Handler::UpdateSoundValue(0.25f);
        Handler::UpdateMusicValue(0.75f);
        Handler::UpdateUserName("Robin");
        Handler::UpdateTimeOfLastReward("2026-12-22");
        Handler::UpdateCurrentRewardIndex(3);
        Handler::UpdateWatchedTutorial();
        Handler::EnableRemoveAds();
        Handler::UpdateStar(1, 3);
        Handler::UpdateStar(2, 2);
        Handler::UpdatePurchasedProduct("starter");
        // Tool updates add to the count while the updates above set their value, so the first-run
        // key and these four are read back as 5.
        Handler::UpdateKeyCount(4);
        ASSERT_TRUE(sqlite->flush());
        // The handler has to leave the SQLite store before the block ends and destroys it.
        Handler::SetStore(&store);
    }
    auto reopened = engine::SqlitePreferences::open(file);
    ASSERT_TRUE(reopened);
    // Changing the store drops the caches, so the values below come from the file.
    Handler::SetStore(reopened.get());
    EXPECT_TRUE(Handler::HasData());
    EXPECT_EQ(Handler::GetCurrentLevel(), 7);
    EXPECT_EQ(Handler::GetTargetLevel(), 6);
    EXPECT_EQ(Handler::GetTotalCoin(), 321);
    EXPECT_FLOAT_EQ(Handler::GetSoundValue(), 0.25f);
    EXPECT_FLOAT_EQ(Handler::GetMusicValue(), 0.75f);
    EXPECT_EQ(Handler::GetUserName(), "Robin");
    EXPECT_EQ(Handler::GetTimeOfLastReward(), "2026-12-22");
    EXPECT_EQ(Handler::GetCurrentRewardIndex(), 3);
    EXPECT_TRUE(Handler::IsWatchedTutorial());
    EXPECT_TRUE(Handler::IsRemovedAds());
    EXPECT_EQ(Handler::GetStar(1), 3);
    EXPECT_EQ(Handler::GetStar(2), 2);
    EXPECT_TRUE(Handler::IsPurchasedProduct("starter"));
    EXPECT_EQ(Handler::GetKeyCount(), 5);
    // The order matters: first the handler lets go of the store, then the store closes its file,
    // and then the directory is removed, since some platforms refuse to delete an open file.
    Handler::SetStore(&store);
    reopened.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(PlayerDataHandlerTest, AbsentMembersReadAsDefaultsAndUnknownOnesAreIgnored) {
    // One text holds three mild cases: a star entry without its Star, a null where a string
    // belongs, and a member the record does not know.
    storeText(R"({"TotalCoins":42,"ListStarData":[{"Level":5}],"UserName":null,"FutureFlag":{"a":[1]}})");
    const PlayerData d = Handler::LoadData();
    EXPECT_EQ(d.TotalCoins, 42);
    EXPECT_EQ(d.CurrentLevel, 1);
    EXPECT_EQ(d.SawCount, 0);  // the record default, not the first-run value
    EXPECT_FLOAT_EQ(d.MusicValue, 1.0f);
    EXPECT_EQ(d.UserName, "");
    ASSERT_EQ(d.ListStarData.size(), 1u);
    // An entry that names only its level counts as one star.
    EXPECT_EQ(d.ListStarData[0], StarData(5, 1));
    // None of these cases is treated as damage, so no copy is put aside.
    EXPECT_FALSE(store.inner.has(Handler::PLAYER_DATA_BACKUP));

    // The next write is the full record again, without the unknown member.
    Handler::UpdateSawCount(2);
    EXPECT_EQ(stored().find("FutureFlag"), std::string::npos);
    // 0 from the record default + 2.
    EXPECT_EQ(Handler::GetSawCount(), 2);
    EXPECT_EQ(Handler::GetTotalCoin(), 42);
}

// Some JSON writers store whole numbers with a decimal point. 37.0 has to be read as 37, because
// treating it as damage would replace the player's record.
TEST_F(PlayerDataHandlerTest, WholeNumbersWrittenAsRealsAreReadAsThoseNumbers) {
    storeText(
        R"({"TotalCoins":37.0,"CurrentLevel":4.0,"ListStarData":[{"Level":3.0,"Star":2.0}],"SawCount":3.0})");
    EXPECT_EQ(Handler::GetTotalCoin(), 37);
    EXPECT_EQ(Handler::GetCurrentLevel(), 4);
    EXPECT_EQ(Handler::GetStar(3), 2);
    EXPECT_EQ(Handler::GetSawCount(), 3);
    EXPECT_FALSE(store.inner.has(Handler::PLAYER_DATA_BACKUP));

    // A fraction is still damage: the record is kept aside and replaced.
    engine::log::LogCapture log;
    storeText(R"({"TotalCoins":37.5})");
    EXPECT_EQ(Handler::GetTotalCoin(), 500);
    EXPECT_EQ(store.inner.getString(Handler::PLAYER_DATA_BACKUP), R"({"TotalCoins":37.5})");
    // The error names the member that could not be read.
    EXPECT_TRUE(log.contains(engine::log::Level::Error, "TotalCoins"));
}

TEST_F(PlayerDataHandlerTest, MissingRecordReadsAsFirstRunValuesWithoutWriting) {
    // Each getter finds no record and answers with the first-run value, but the record itself is
    // not created on the way.
    EXPECT_EQ(Handler::GetTotalCoin(), 500);
    EXPECT_EQ(Handler::GetHammerCount(), 1);
    EXPECT_EQ(Handler::GetStar(1), 0);
    EXPECT_EQ(Handler::GetTimeOfLastReward(), "");
    EXPECT_EQ(store.sets, 0);
    EXPECT_FALSE(Handler::HasData());
}

TEST_F(PlayerDataHandlerTest, UnreadableRecordIsKeptAsideLoggedAndReplacedByTheFirstRunRecord) {
    struct Case {
        std::string text;
        // A piece of the error line the case must log.
        const char* reason;
    };
    // The cases go from text that is not JSON, through JSON of the wrong shape, to values that do
    // not fit. 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, so it counts
    // as damage. 1e400 is beyond the range of a double, and the 100000 brackets have to stop at a
    // depth limit instead of being followed down.
    const Case cases[] = {
        {R"({"TotalCoins":12)", "not valid JSON"},
        {R"([1,2,3])", "must be a JSON object"},
        {R"({"TotalCoins":"many"})", "TotalCoins"},
        {R"({"TotalCoins":4294967296})", "TotalCoins"},
        {R"({"ListStarData":[{"Level":"x"}]})", "ListStarData[0]"},
        {R"({"ListPurchasedProduct":"one"})", "ListPurchasedProduct"},
        {R"({"TotalCoins":1e400})", "not valid JSON"},
        {R"({"UserName":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "nested deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Each case needs an empty store: with the backup of the case before still there, this
        // copy would go under the key ending in _2.
        store.inner = engine::MemoryPreferences();
        storeText(c.text);
        engine::log::LogCapture log;

        // This first read does all the work: it finds the damage, puts the old text aside, writes
        // the first-run record and answers from it.
        EXPECT_EQ(Handler::GetTotalCoin(), 500);
        EXPECT_EQ(store.inner.getString(Handler::PLAYER_DATA_BACKUP), c.text);
        EXPECT_EQ(stored(), kFirstRunText);
        // The backup and the new record go out in one flush.
        EXPECT_EQ(store.inner.flushCount(), 1);
        EXPECT_TRUE(log.contains(engine::log::Level::Error, "backupKey=QUILLORY_PLAYER_DATA_BACKUP"));
        EXPECT_TRUE(log.contains(engine::log::Level::Error, c.reason));

        // Once replaced, reads are quiet again.
        log.clear();
        EXPECT_EQ(Handler::GetCurrentLevel(), 1);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(PlayerDataHandlerTest, AnEarlierBackupIsNeverOverwritten) {
    engine::log::LogCapture log;
    storeText("first broken");
    // True although the text was broken, because by the time the call returns the first-run record
    // has taken its place.
    EXPECT_TRUE(Handler::HasData());
    storeText("second broken");
    EXPECT_EQ(Handler::GetKeyCount(), 1);
    // The text is compared with the copies already kept. It equals the first one, so no third key
    // is used.
    storeText("first broken");  // the same text again needs no second copy
    EXPECT_EQ(Handler::GetKeyCount(), 1);

    EXPECT_EQ(store.inner.getString("QUILLORY_PLAYER_DATA_BACKUP"), "first broken");
    EXPECT_EQ(store.inner.getString("QUILLORY_PLAYER_DATA_BACKUP_2"), "second broken");
    EXPECT_FALSE(store.inner.has("QUILLORY_PLAYER_DATA_BACKUP_3"));
    EXPECT_TRUE(log.contains("backupKey=QUILLORY_PLAYER_DATA_BACKUP_2"));
}

TEST_F(PlayerDataHandlerTest, UpdateStarKeepsOneBestRecordPerLevel) {
    Handler::CreateFirstRunDataIfMissing();
    EXPECT_EQ(Handler::GetStar(4), 0);

    Handler::UpdateStar(4, 2);
    Handler::UpdateStar(9, 1);
    // Taken after both levels have a star, so that any write by the next two calls would show.
    const int writes = store.sets;
    Handler::UpdateStar(4, 1);
    Handler::UpdateStar(4, 2);
    EXPECT_EQ(store.sets, writes);  // worse or equal: nothing written
    Handler::UpdateStar(4, 3);

    // Level 4 goes from 2 to 3 in its old place, ahead of level 9; it is not removed and added
    // again at the end.
    const std::vector<StarData> expected = {{4, 3}, {9, 1}};
    EXPECT_EQ(Handler::LoadData().ListStarData, expected);
    EXPECT_EQ(Handler::GetStar(4), 3);
    EXPECT_EQ(Handler::GetStar(9), 1);
}

TEST_F(PlayerDataHandlerTest, PurchasedProductsHaveNoDuplicatesAndMatchExactly) {
    Handler::CreateFirstRunDataIfMissing();
    Handler::UpdatePurchasedProduct("pack_a");
    const int writes = store.sets;
    Handler::UpdatePurchasedProduct("pack_a");
    EXPECT_EQ(store.sets, writes);
    // Differs from the first name in case alone and is therefore a product of its own.
    Handler::UpdatePurchasedProduct("Pack_A");

    EXPECT_EQ(Handler::LoadData().ListPurchasedProduct, (std::vector<std::string>{"pack_a", "Pack_A"}));
    EXPECT_TRUE(Handler::IsPurchasedProduct("pack_a"));
    EXPECT_FALSE(Handler::IsPurchasedProduct("PACK_A"));
    EXPECT_FALSE(Handler::IsPurchasedProduct("pack_a "));
    EXPECT_FALSE(Handler::IsPurchasedProduct(""));
}

TEST_F(PlayerDataHandlerTest, ToolUpdatesAddTheSignedValueAndReadAtLeastZero) {
    // The handler's functions are static, so plain function pointers are enough to run the same
    // steps for each tool.
    struct Tool {
        const char* name;
        std::int32_t (*get)();
        void (*update)(std::int32_t);
    };
    const Tool tools[] = {
        {"saw", &Handler::GetSawCount, &Handler::UpdateSawCount},
        {"hammer", &Handler::GetHammerCount, &Handler::UpdateHammerCount},
        {"key", &Handler::GetKeyCount, &Handler::UpdateKeyCount},
        {"cooler", &Handler::GetCoolerCount, &Handler::UpdateCoolerCountt},
        {"magnet", &Handler::GetMagnetCount, &Handler::UpdateMagnetCount},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        // Every round starts again with one of each tool. The count under test then goes 1 + 5 =
        // 6, 6 - 6 = 0, and reads as 0 and not -1 after one more is taken away.
        Handler::SaveData(Handler::FirstRunData(500));
        t.update(5);
        EXPECT_EQ(t.get(), 6);
        t.update(-6);
        EXPECT_EQ(t.get(), 0);
        t.update(-1);
        EXPECT_EQ(t.get(), 0);
        int others = 0;
        for (const Tool& o : tools)
            if (&o != &t)
                others += o.get();
        // Four other tools at their first-run count of 1.
        EXPECT_EQ(others, 4);  // each update touches its own count only
    }
}

TEST_F(PlayerDataHandlerTest, FlagsTestForExactlyOne) {
    // 2 and -1 are the telling values: a test for "not zero" would accept both.
    for (int value : {0, 1, 2, -1}) {
        SCOPED_TRACE(value);
        PlayerData d;
        d.RemoveAds = value;
        d.WatchedTutorial = value;
        Handler::SaveData(d);
        EXPECT_EQ(Handler::IsRemovedAds(), value == 1);
        EXPECT_EQ(Handler::IsWatchedTutorial(), value == 1);
    }
    // Starts from a record with both flags off, so the setters have to write the exact 1 that the
    // getters look for.
    Handler::SaveData(PlayerData{});
    Handler::EnableRemoveAds();
    Handler::UpdateWatchedTutorial();
    EXPECT_TRUE(Handler::IsRemovedAds());
    EXPECT_TRUE(Handler::IsWatchedTutorial());
}

TEST_F(PlayerDataHandlerTest, CachedReadsFollowEverySaveAndHasData) {
    Handler::CreateFirstRunDataIfMissing();
    Handler::UpdateTotalCoin(120);
    Handler::UpdateCurrentRewardIndex(4);
    // Taken after the updates, so that their own reads of the store are not counted.
    const int reads = store.gets;
    EXPECT_EQ(Handler::GetTotalCoin(), 120);
    EXPECT_EQ(Handler::GetCurrentRewardIndex(), 4);
    EXPECT_EQ(store.gets, reads);  // served from the caches

    // A write behind the handler's back is seen only once HasData() reloads the caches.
    PlayerData other = Handler::LoadData();
    other.TotalCoins = 9;
    other.CurrentRewardIndex = 1;
    // Goes through inner, past the handler, so its caches still hold 120 and 4.
    store.inner.set(kKey, other.ToText());
    EXPECT_EQ(Handler::GetTotalCoin(), 120);
    EXPECT_TRUE(Handler::HasData());
    EXPECT_EQ(Handler::GetTotalCoin(), 9);
    EXPECT_EQ(Handler::GetCurrentRewardIndex(), 1);
}

TEST_F(PlayerDataHandlerTest, CachesDoNotOutliveTheirStore) {
    // There is no record yet, so the update starts from the first-run values and writes a full
    // record.
    Handler::UpdateTotalCoin(640);
    testing::CountingPreferences other;
    Handler::SetStore(&other);
    EXPECT_EQ(Handler::GetTotalCoin(), 500);  // the other store has no record: first-run value
    Handler::SetStore(&store);
    // The caches were dropped on both changes; 640 is read from the record in the first store.
    EXPECT_EQ(Handler::GetTotalCoin(), 640);

    // The world's store is used when none is injected; a store emptied under the handler (as a new
    // store at a reused address would be) does not keep serving the old balance.
    Handler::SetStore(nullptr);
    engine::World world;
    Handler::UpdateTotalCoin(75);
    EXPECT_TRUE(world.services().get<engine::Preferences>().has(kKey));
    // The cached balance is 75 at this point. The getter has to notice that the record is gone and
    // answer with the first-run 500.
    world.services().get<engine::Preferences>().remove(kKey);
    EXPECT_EQ(Handler::GetTotalCoin(), 500);
    // Puts the fixture's store back before the world, and its store with it, is destroyed at the
    // end of the test.
    Handler::SetStore(&store);
}

TEST_F(PlayerDataHandlerTest, TimeOfLastRewardIsEmptyWithoutARecord) {
    EXPECT_EQ(Handler::GetTimeOfLastReward(), "");
    EXPECT_FALSE(Handler::HasData());
    // The handler keeps this as plain text: digits here and a dashed form in the test with the
    // reopened store both come back unchanged.
    Handler::UpdateTimeOfLastReward("1766448000");
    EXPECT_EQ(Handler::GetTimeOfLastReward(), "1766448000");
}

TEST_F(PlayerDataHandlerTest, ValuesOutOfRangeAreClampedOnReadingWithALogLine) {
    struct Case {
        const char* text;
        const char* member;
        std::int32_t (*read)();
        std::int32_t expected;
    };
    const Case cases[] = {
        {R"({"CurrentLevel":-4})", "CurrentLevel", &Handler::GetCurrentLevel, 1},
        {R"({"CurrentLevel":5000})", "CurrentLevel", &Handler::GetCurrentLevel, ShippedLevels::Current() + 1},
        {R"({"TargetLevel":0})", "TargetLevel", &Handler::GetTargetLevel, 1},
        {R"({"TotalCoins":-999999})", "TotalCoins", &Handler::GetTotalCoin, 0},
        {R"({"TotalCoins":2147483647})", "TotalCoins", &Handler::GetTotalCoin, PlayerData::MaxCoins},
        {R"({"SawCount":-3})", "SawCount", &Handler::GetSawCount, 0},
        {R"({"MagnetCount":1000000})", "MagnetCount", &Handler::GetMagnetCount, PlayerData::MaxToolCount},
        {R"({"ListStarData":[{"Level":4,"Star":9}]})", "ListStarData.Star",
         [] { return Handler::GetStar(4); }, 3},
        {R"({"ListStarData":[{"Level":4,"Star":-2}]})", "ListStarData.Star",
         [] { return Handler::GetStar(4); }, 0},
        {R"({"ListStarData":[{"Level":100000,"Star":2}]})", "not on the map",
         [] { return static_cast<std::int32_t>(Handler::LoadData().ListStarData.size()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        storeText(c.text);
        engine::log::LogCapture log;
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_TRUE(log.contains(engine::log::Level::Warning, c.member));
        EXPECT_EQ(stored(), c.text);  // nothing else of the record is lost or rewritten by a read
        EXPECT_FALSE(store.inner.has(Handler::PLAYER_DATA_BACKUP));
    }
    storeText(R"({"SoundValue":1e300,"MusicValue":-2})");
    EXPECT_EQ(Handler::GetSoundValue(), 1.0f);
    EXPECT_EQ(Handler::GetMusicValue(), 0.0f);
}

TEST_F(PlayerDataHandlerTest, EverySaveIsOnDiskWhenItReturns) {
    // Makes the record first, so that its own flush is not mixed into the counts below.
    Handler::CreateFirstRunDataIfMissing();
    // Each entry really changes the record. That matters for stars and purchases, where repeating
    // a known value writes nothing.
    const std::pair<const char*, void (*)()> saves[] = {
        {"level", [] { Handler::UpdateCurrentLevel(3); }},
        {"coins", [] { Handler::UpdateTotalCoin(42); }},
        {"tool", [] { Handler::UpdateHammerCount(-1); }},
        {"setting", [] { Handler::UpdateSoundValue(0.5f); }},
        {"star", [] { Handler::UpdateStar(2, 3); }},
        {"purchase", [] { Handler::UpdatePurchasedProduct("pack"); }},
        {"tutorial", [] { Handler::UpdateWatchedTutorial(); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        // Taken anew for each save: exactly one more flush means that the save neither waits for a
        // later one nor writes to disk twice.
        const int before = store.inner.flushCount();
        save();
        EXPECT_EQ(store.inner.flushCount(), before + 1);
    }
}

}  // namespace
}  // namespace Quillory
