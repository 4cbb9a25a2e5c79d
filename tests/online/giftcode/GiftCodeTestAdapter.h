/*
 * Keeps a gift-code reward catalogue in memory: a name or number resolves to an item id and
 * amount, applying that item adds to its running total, and each list reported as applied is
 * stored whole. Tests steer it through failing and read the outcome from granted and refreshed.
 */
#pragma once
// A reward catalogue of six items for the gift-code tests: 1 coins, 2 saw, 3 hammer, 4 key,
// 5 cooler, 6 magnet, named by those keys. Grants are counted; chosen items fail to be granted.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/giftcode/IGiftCodeRewardAdapter.h"

namespace online::testing {

class GiftCodeTestAdapter final : public IGiftCodeRewardAdapter {
  public:
    static constexpr const char* Names[] = {"coins", "saw", "hammer", "key", "cooler", "magnet"};

    bool TryResolveNamedReward(std::string_view key, std::int32_t amount, GiftCodeRewardItem& item) override {
        // The id is the index plus one, so "hammer" at index 2 becomes item 3. Matching is
        // case-sensitive, and an unknown key leaves item untouched.
        for (int i = 0; i < 6; ++i) {
            if (key == Names[i]) {
                item = {i + 1, amount};
                return true;
            }
        }
        return false;
    }
    bool TryResolveItemReward(std::int32_t itemId, std::int32_t amount, GiftCodeRewardItem& item) override {
        if (itemId < 1 || itemId > 6)
            return false;
        item = {itemId, amount};
        return true;
    }
    bool ApplyReward(const GiftCodeRewardItem& item) override {
        // Tested before the total changes, so a refused item leaves no entry in granted and tests
        // can compare the whole map.
        if (failing.count(item.ItemId))
            return false;
        granted[item.ItemId] += item.Amount;
        return true;
    }
    std::string GetRewardDisplayName(std::int32_t itemId) override {
        static const char* display[] = {"Coins", "Saw", "Hammer", "Key", "Cooler", "Magnet"};
        return itemId >= 1 && itemId <= 6 ? display[itemId - 1] : "Item " + std::to_string(itemId);
    }
    void OnRewardsApplied(const std::vector<GiftCodeRewardItem>& rewards) override {
        refreshed.push_back(rewards);
    }

    std::set<std::int32_t> failing;
    std::map<std::int32_t, std::int64_t> granted;
    std::vector<std::vector<GiftCodeRewardItem>> refreshed;
};

}  // namespace online::testing
