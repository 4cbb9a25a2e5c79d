// The one product table: the game's reader and the server's built-in reader take the same values
// from the same rows, the store, the catalogue and the cloud save see their parts of one file, and
// the shipped table's store rows, catalogue entries, base coins, price labels and the server's
// products agree.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Products.h"
#include "engine/core/Resources.h"
#include "game/online/MireloCloudSaveAdapter.h"
#include "game/online/MireloPurchaseRewardResolver.h"
#include "game/progress/IAPManager.h"
#include "game/progress/ProductTable.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using engine::IapProductType;
using Json = nlohmann::ordered_json;
using Items = std::vector<std::pair<std::int32_t, std::int32_t>>;
// What both readers take from a row: product id, slot, consumable, base coins, list price.
using Read = std::tuple<std::string, int, bool, int, std::int64_t>;

std::string Table(const std::string& rows) {
    return R"({"products": [)" + rows + "]}";
}

TEST(ProductTableTest, TheGameAndTheServerReadTheSameRowsAndRefuseTheSameFaults) {
    struct Case {
        std::string text;
        std::vector<Read> read;  // empty with ok false: refused
        bool ok = true;
    };
    const Case cases[] = {
        {Table(R"({"ProductId": "a", "SlotId": 3, "ProductKind": "NonConsumable", "BaseCoins": 150,
                   "PriceMicros": 990000})"),
         {{"a", 3, false, 150, 990000}}},
        {Table(R"({"ProductId": "a", "ProductKind": 1}, {"ProductId": "b", "ProductKind": 0},
                  {"ProductId": "c", "Key": "k", "Enabled": true})"),
         {{"a", 0, false, 0, 0}, {"b", 0, true, 0, 0}, {"c", 0, true, 0, 0}}},
        {Table(""), {}},
        {Table(R"({"BaseCoins": "150", "ProductId": "a"})"), {}, false},
        {Table(R"({"SlotId": 1.5, "ProductId": "a"})"), {}, false},
        {Table(R"({"BaseCoins": 3000000000, "ProductId": "a"})"), {}, false},
        {Table(R"({"PriceMicros": 1e30, "ProductId": "a"})"), {}, false},
        {Table(R"({"ProductKind": "Subscription", "ProductId": "a"})"), {}, false},
        {Table(R"({"ProductKind": 2, "ProductId": "a"})"), {}, false},
        {Table("7"), {}, false},
        {R"({"products": {}})", {}, false},
        {"[]", {}, false},
        {"{", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ProductRow> rows;
        std::string gameError;
        const bool gameOk = ProductTable::Parse(Json::parse(c.text, nullptr, false), rows, gameError);
        std::vector<server::Product> sold;
        std::string serverError;
        const bool serverOk = server::parseProducts(c.text, sold, serverError);
        EXPECT_EQ(gameOk, c.ok) << gameError;
        EXPECT_EQ(serverOk, c.ok) << serverError;
        EXPECT_EQ(gameError.empty(), c.ok);
        EXPECT_EQ(serverError.empty(), c.ok);
        std::vector<Read> game, served;
        for (const ProductRow& r : rows)
            game.emplace_back(r.productId, r.slotId, r.kind == IapProductType::Consumable, r.baseCoins,
                              r.priceMicros);
        for (const server::Product& p : sold)
            served.emplace_back(p.productId, p.slot, p.consumable, p.baseCoins, p.priceMicros);
        EXPECT_EQ(game, c.read);
        EXPECT_EQ(served, c.read);
    }
}

TEST(ProductTableTest, TheServerCountsRowsWithAStoreIdOnceAndTitlesThemByTheirCoins) {
    std::vector<server::Product> sold;
    std::string error;
    ASSERT_TRUE(server::parseProducts(Table(R"({"SlotId": 1, "BaseCoins": 5}, {"ProductId": ""},
        {"ProductId": "a", "BaseCoins": 150}, {"ProductId": "b", "BaseCoins": 1680},
        {"ProductId": "a", "BaseCoins": 9}, {"ProductId": "c", "BaseCoins": 51200},
        {"ProductId": "d", "BaseCoins": 1000000})"),
                                      sold, error))
        << error;
    std::vector<std::pair<std::string, std::string>> titles;
    for (const server::Product& p : sold)
        titles.emplace_back(p.productId, p.title);
    EXPECT_EQ(
        titles,
        (std::vector<std::pair<std::string, std::string>>{
            {"a", "150 Coins"}, {"b", "1,680 Coins"}, {"c", "51,200 Coins"}, {"d", "1,000,000 Coins"}}));
}

TEST(ProductTableTest, StoreCatalogueAndCloudSaveEachSeeTheirPartOfOneTable) {
    // A store product sold online, an online-only entry and a store product kept off the online
    // path (no key).
    const std::string text = Table(R"(
        {"Key": "pack", "ProductId": "com.a", "SlotId": 1, "Enabled": true, "SortOrder": 1,
         "ProductKind": "NonConsumable", "BaseCoins": 150, "Store": {"productName": "Pack", "bestDeal": true,
                                     "rewards": [{"rewardType": "Saw", "amount": 2, "productIcon": "Icons/Saw"}]}},
        {"Key": "online", "ProductId": "com.b", "SlotId": 2, "Enabled": true, "SortOrder": 2},
        {"ProductId": "com.c", "Store": {"productName": "Local"}})");
    engine::testing::SteppedWorld sw;
    sw->resources().addOverride(ProductTable::ResourcePath, text);

    engine::Object* o = sw->createObject("IAPManager");
    const IAPManager* store = o->addComponent<IAPManager>();
    ASSERT_EQ(store->ListIAPProduct().size(), 2u);
    const IAPProduct& pack = store->ListIAPProduct()[0];
    EXPECT_EQ(pack.productID, "com.a");
    EXPECT_EQ(pack.productName, "Pack");
    EXPECT_TRUE(pack.bestDeal);
    EXPECT_EQ(pack.productType, IapProductType::NonConsumable);
    ASSERT_EQ(pack.rewards.size(), 1u);
    EXPECT_EQ(pack.rewards[0].rewardType, RewardType::Saw);
    EXPECT_EQ(pack.rewards[0].amount, 2);
    EXPECT_EQ(pack.rewards[0].productIcon, "Icons/Saw");
    EXPECT_EQ(store->ListIAPProduct()[1].productID, "com.c");
    EXPECT_EQ(store->ListIAPProduct()[1].productType, IapProductType::Consumable);

    std::vector<std::string> online;
    for (const auto& d : online::RechargeProductCatalog(sw->resources()).AllProducts())
        online.push_back(d.ProductIdOrEmpty());
    EXPECT_EQ(online, (std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_EQ(MireloCloudSaveAdapter::KnownProductIds(), (std::set<std::string>{"com.a", "com.c"}));

    // A store record names neither its id nor its kind (the row does), and must be a record.
    for (const char* record : {R"({"productID": "com.x"})", R"({"productType": "Consumable"})", "[]",
                               R"({"rewards": [{"rewardType": "Gems"}]})"}) {
        std::vector<ProductRow> rows;
        std::string error;
        EXPECT_FALSE(ProductTable::Parse(
            Json::parse(Table(std::string(R"({"ProductId": "a", "Store": )") + record + "}")), rows, error))
            << record;
        EXPECT_NE(error.find("product 1: "), std::string::npos) << error;
    }
}

// The shipped table as every reader sees it: each store row is one enabled catalogue entry that the
// server sells, with the same slot and kind; a purchase of it grants the coins the row shows, found
// by its id or by its slot alike, and the coins the server records; its fixed price label is the
// server's list price; and nothing is sold online that the store does not list.
TEST(ProductTableTest, TheShippedStoreCatalogueBaseCoinsAndServerAgree) {
    engine::testing::SteppedWorld sw;
    EXPECT_STREQ(online::RechargeProductCatalog::ResourcePath, ProductTable::ResourcePath);
    const IAPManager* store = sw->createObject("IAPManager")->addComponent<IAPManager>();
    const online::RechargeProductCatalog catalogue(sw->resources());
    const MireloPurchaseRewardResolver resolver;
    ASSERT_FALSE(store->ListIAPProduct().empty());

    std::set<std::string> listed;
    for (const IAPProduct& row : store->ListIAPProduct()) {
        SCOPED_TRACE(row.productID);
        EXPECT_TRUE(listed.insert(row.productID).second) << "listed twice";
        std::vector<online::RechargeProductDefinition> entries;
        for (const auto& d : catalogue.AllProducts())
            if (d.ProductIdOrEmpty() == row.productID)
                entries.push_back(d);
        ASSERT_EQ(entries.size(), 1u);
        const online::RechargeProductDefinition& entry = entries[0];
        const online::RechargeProductDefinition* bySlot =
            catalogue.GetProduct(entry.RechargeType, entry.SlotId);
        ASSERT_NE(bySlot, nullptr);
        EXPECT_EQ(bySlot->ProductIdOrEmpty(), row.productID) << "the slot names another product";

        const server::Product* sold = server::findProduct(row.productID);
        ASSERT_NE(sold, nullptr);
        EXPECT_EQ(sold->slot, entry.SlotId);
        const bool consumable = entry.ProductKind == online::RechargeProductKind::Consumable;
        EXPECT_EQ(sold->consumable, consumable);
        EXPECT_EQ(row.productType == IapProductType::Consumable, consumable);

        ASSERT_GT(sold->baseCoins, 0);
        const auto granted = resolver.BuildBaseReward(&entry);
        ASSERT_TRUE(granted);
        EXPECT_EQ(granted->ItemCounts, (Items{{1, sold->baseCoins}}));
        online::RechargeProductDefinition slotOnly = entry;
        slotOnly.ProductId = "";
        const auto grantedBySlot = resolver.BuildBaseReward(&slotOnly);
        ASSERT_TRUE(grantedBySlot);
        EXPECT_EQ(grantedBySlot->ItemCounts, granted->ItemCounts);
        ASSERT_FALSE(row.rewards.empty());
        EXPECT_EQ(row.rewards[0].rewardType, RewardType::Coins);
        EXPECT_EQ(row.rewards[0].amount, sold->baseCoins) << "the row shows other coins than it grants";

        ASSERT_GT(sold->priceMicros, 0);
        EXPECT_EQ(store->GetLocalizedPriceString(row), ProductTable::PriceLabel(sold->priceMicros));
    }
    for (const server::Product& p : server::rechargeProducts())
        EXPECT_TRUE(listed.count(p.productId)) << p.productId << " is sold by the server only";
    for (const auto& d : catalogue.AllProducts())
        EXPECT_TRUE(listed.count(d.ProductIdOrEmpty())) << d.ProductIdOrEmpty() << " is sold online only";
    EXPECT_EQ(MireloCloudSaveAdapter::KnownProductIds(), listed);
}

}  // namespace
}  // namespace Quillory
