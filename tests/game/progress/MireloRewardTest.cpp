// The game's reward rules: the base coins of a purchase merged with the server's reward, applying
// items to the player's record (with the cap on untrusted amounts), and the summary text.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/storage/MemoryPreferences.h"
#include "game/online/MireloPurchaseRewardResolver.h"
#include "game/online/RewardView.h"
#include "game/progress/MireloRewardCatalog.h"
#include "game/progress/PlayerDataHandler.h"

namespace Quillory {
namespace {

using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;
// The largest amount an item can carry. Added to a balance of 650 it would pass the 32-bit range,
// which is what the cap has to prevent.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

class MireloRewardTest : public ::testing::Test {
  protected:
    MireloRewardTest() { PlayerDataHandler::SetStore(&prefs); }
    // The handler keeps the address of prefs in static state, so it has to let go before prefs is
    // destroyed with the fixture.
    ~MireloRewardTest() override { PlayerDataHandler::SetStore(nullptr); }
    engine::MemoryPreferences prefs;
};

TEST_F(MireloRewardTest, PurchaseRewardIsBaseCoinsPlusTheServersReward) {
    struct Case {
        const char* productId;
        std::int32_t slot;
        const char* serverReward;  // nullptr: none
        Items items;
    };
    // A known product id decides the base coins and the slot is ignored: gp499 gives 800 in slot 2
    // and in slot 9. Any other id falls back to its slot, so slot 3 gives 1680 and slot 0 gives
    // nothing. Server coins join the base entry, 800 + 200 = 1000, while other items get entries
    // of their own.
    const Case cases[] = {
        {"com.tessivane.gp499", 2, "null", {{1, 800}}},
        {"com.tessivane.gp499", 2, nullptr, {{1, 800}}},
        {"com.tessivane.gp499", 2, R"({"coins": 200})", {{1, 1000}}},
        {"com.tessivane.gp499", 9, R"({"saw": 1})", {{1, 800}, {2, 1}}},
        {"com.other", 3, nullptr, {{1, 1680}}},
        {"", 9, nullptr, {{1, 51200}}},
        {"com.other", 0, nullptr, {}},
        {"com.other", 0, R"({"items": [{"id": 3, "count": 2}]})", {{3, 2}}},
    };
    const MireloPurchaseRewardResolver resolver;
    for (const Case& c : cases) {
        online::RechargeProductDefinition d;
        d.ProductId = c.productId;
        d.SlotId = c.slot;
        const nlohmann::json token =
            c.serverReward ? nlohmann::json::parse(c.serverReward) : nlohmann::json();
        // "No server reward" is tried both ways, as a JSON null and as a null pointer.
        const auto merged = resolver.BuildMergedReward(&d, c.serverReward ? &token : nullptr);
        // A missing result is compared as an empty list, so a case without items accepts either
        // form.
        EXPECT_EQ(merged ? merged->ItemCounts : Items{}, c.items) << c.productId << " " << c.slot;
    }
    EXPECT_FALSE(resolver.BuildBaseReward(nullptr));
    EXPECT_EQ(MireloPurchaseRewardResolver::TryGetBaseCoins("com.tessivane.gp19999"), 51200);
    EXPECT_FALSE(MireloPurchaseRewardResolver::TryGetBaseCoins("com.tessivane.gp5"));
}

TEST_F(MireloRewardTest, ItemsApplyToTheRecordAndStopAtTheCap) {
    EXPECT_FALSE(PlayerDataHandler::HasData());
    // The first grant makes the first-run record: 500 coins and one of each tool.
    EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(1, 150));
    // 500 from the first-run record + 150 granted.
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 650);
    EXPECT_EQ(PlayerDataHandler::GetKeyCount(), 1);
    // Each reward id is paired with the getter of the count it must raise, so two ids swapped in
    // the catalogue would show up here. Each count goes from 1 to 1 + 2 = 3.
    const std::pair<std::int32_t, std::int32_t (*)()> tools[] = {{2, PlayerDataHandler::GetSawCount},
                                                                 {3, PlayerDataHandler::GetHammerCount},
                                                                 {4, PlayerDataHandler::GetKeyCount},
                                                                 {5, PlayerDataHandler::GetCoolerCount},
                                                                 {6, PlayerDataHandler::GetMagnetCount}};
    for (const auto& [id, count] : tools) {
        EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(id, 2));
        EXPECT_EQ(count(), 3) << id;
    }
    // Ids 0 and 7 lie just outside the known range of 1 to 6; the other two pairs have a known id
    // but an amount that is not positive. All are refused and change nothing.
    for (const auto& [id, amount] : Items{{0, 5}, {7, 5}, {1, 0}, {2, -4}})
        EXPECT_FALSE(MireloRewardCatalog::ApplyRewardItem(id, amount)) << id << " " << amount;
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 650);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 3);
    // Amounts from the network: a balance or count never wraps, it stays at the record's cap.
    EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(1, Max));
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), PlayerData::MaxCoins);
    // The balance is already at the cap, yet the result is true: it says that the item was
    // accepted, not that the whole amount was added.
    EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(1, 10));
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), PlayerData::MaxCoins);
    EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(6, Max - 1));
    // The first grant goes from 3 to the cap, and this one starts at the cap.
    EXPECT_TRUE(MireloRewardCatalog::ApplyRewardItem(6, Max - 1));
    EXPECT_EQ(PlayerDataHandler::GetMagnetCount(), PlayerData::MaxToolCount);
    // Drops the cached balance, so the next read has to come from the stored record.
    PlayerDataHandler::ResetCaches();
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), PlayerData::MaxCoins);
}

TEST_F(MireloRewardTest, CatalogueNamesTypesAndSummaries) {
    EXPECT_EQ(MireloRewardCatalog::TryGetRewardType(1), RewardType::Coins);
    EXPECT_EQ(MireloRewardCatalog::TryGetRewardType(5), RewardType::Cooler);
    EXPECT_FALSE(MireloRewardCatalog::TryGetRewardType(0));
    EXPECT_FALSE(MireloRewardCatalog::TryGetRewardType(7));
    EXPECT_EQ(MireloRewardCatalog::GetDisplayName(3), "Hammer");
    EXPECT_EQ(MireloRewardCatalog::GetDisplayName(42), "Item 42");
    struct Case {
        Items map;
        const char* summary;
    };
    const Case cases[] = {
        {{{1, 150}, {2, 0}, {7, 5}}, "Coins x150"},
        {{{2, 2}, {1, 150}}, "Saw x2, Coins x150"},
        {{}, "Rewards have been delivered."},
        {{{9, 1}, {1, -1}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewardView::BuildRewardSummary(c.map), c.summary);
}

}  // namespace
}  // namespace Quillory
