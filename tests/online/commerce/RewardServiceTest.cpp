// Reading the server's reward JSON: the three shapes, the number rules and the limits on untrusted
// amounts; merging bags; handing a bag to the game's adapter.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/RewardService.h"

namespace online {
namespace {

using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;
using nlohmann::json;
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

Items Read(const std::string& text) {
    const RewardService service(nullptr);
    const json token = json::parse(text);
    const auto bag = service.BuildRewardData(token);
    return bag ? bag->ItemCounts : Items{};
}

TEST(RewardServiceTest, AcceptedShapesAndNumberRules) {
    struct Case {
        const char* token;
        Items items;
    };
    const Case cases[] = {
        // Item map and named fields add up.
        {R"({"rewards": {"1": 100}, "coins": 50})", {{1, 150}}},
        // Item list of objects: the first id name and amount name holding a number; item 9 dropped.
        {R"({"items": [{"itemId": "2", "count": 3}, {"item_id": 9, "count": 1}]})", {{2, 3}}},
        {R"({"items": [{"item_id": null, "id": 4, "item_count": true, "value": 2}]})", {{4, 2}}},
        // Item list as a map; reals are rounded down.
        {R"({"items": {"6": 2.7}})", {{6, 2}}},
        // The first present item-map name is used even when another follows.
        {R"({"item_map": {"1": 10}, "rewards": {"2": 1}})", {{2, 1}}},
        {R"({"rewards": [1, 2], "item_map": {"1": 10}})", {}},
        {R"({"itemMap": {"3": "4", "x": 5, "5": "2.5", "1": -3, "2": 0}})", {{3, 4}}},
        // Named fields: the first of each pair that holds a number.
        {R"({"coin": 5, "coins": "x", "saws": 1, "hammer": 2, "keys": 3, "coolers": 4, "magnet": 5})",
         {{1, 5}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}},
        {R"({"items": null, "coins": {"value": 3}})", {}},
        // Untrusted amounts: integers beyond the range saturate, sums too; reals beyond it and texts
        // that do not fit are dropped.
        {R"({"coins": 99999999999})", {{1, Max}}},
        {R"({"rewards": {"1": 2147483000}, "coins": 2147483000})", {{1, Max}}},
        {R"({"coins": 1e300})", {}},
        {R"({"coins": -1e300, "saw": 2})", {{2, 2}}},
        {R"({"coins": "99999999999"})", {}},
        {R"({"rewards": {"99999999999": 5}})", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.token), c.items) << c.token;
}

TEST(RewardServiceTest, OnlyObjectsAreRewards) {
    const RewardService service(nullptr);
    for (const char* text : {"null", "[1]", "\"coins\"", "5", "{}", R"({"coins": 0})"})
        EXPECT_FALSE(service.BuildRewardData(json::parse(text)).has_value()) << text;
    EXPECT_FALSE(service.BuildRewardData(nullptr).has_value());
}

TEST(RewardServiceTest, MergeKeepsOrderAndNeedsOneNonEmptyBag) {
    RewardGrantData a;
    a.AddItem(2, 1);
    a.AddItem(1, 150);
    RewardGrantData b;
    b.AddItem(1, 200);
    b.AddItem(6, 1);
    const auto merged = RewardService::MergeRewards({a, std::nullopt, RewardGrantData{}, b});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->ItemCounts, (Items{{2, 1}, {1, 350}, {6, 1}}));
    EXPECT_FALSE(RewardService::MergeRewards({}));
    EXPECT_FALSE(RewardService::MergeRewards({std::nullopt, RewardGrantData{}}));
}

class RecordingAdapter : public IGameRewardAdapter {
  public:
    bool ApplyReward(const RewardGrantData& rewardData) override {
        applied.push_back(rewardData.ItemCounts);
        return answer;
    }
    std::vector<Items> applied;
    bool answer = true;
};

TEST(RewardServiceTest, ApplyHandsNonEmptyBagsToTheAdapter) {
    RecordingAdapter adapter;
    const RewardService service(&adapter);
    const json token = json::parse(R"({"coins": 7})");
    EXPECT_TRUE(service.ApplyReward(&token));
    adapter.answer = false;
    EXPECT_FALSE(service.ApplyReward(&token));
    const json nothing = json::parse(R"({"coins": -7})");
    EXPECT_FALSE(service.ApplyReward(&nothing));
    EXPECT_FALSE(service.ApplyReward(std::optional<RewardGrantData>{RewardGrantData{}}));
    EXPECT_EQ(adapter.applied, (std::vector<Items>{{{1, 7}}, {{1, 7}}}));
    EXPECT_FALSE(RewardService(nullptr).ApplyReward(&token));
}

TEST(RewardGrantDataTest, AddIgnoresNonPositiveAndSaturates) {
    RewardGrantData bag;
    bag.AddItem(1, 0);
    bag.AddItem(1, -5);
    EXPECT_FALSE(bag.HasAnyReward());
    bag.AddItem(1, Max - 1);
    bag.AddItem(1, 10);
    EXPECT_EQ(bag.Amount(1), Max);
    EXPECT_EQ(bag.Amount(2), 0);
}

}  // namespace
}  // namespace online
