#include <gtest/gtest.h>

#include <string>

#include "online/cloudsave/GameCloudSaveData.h"

namespace online {
namespace {

TEST(GameCloudSaveDataTest, WritesTheTwelveMembersInOrderThenTheTutorialAndTheLedger) {
    GameCloudSaveData d;
    d.saved_at = 1'760'000'000;
    d.current_level = 12;
    d.target_level = 13;
    d.total_coins = 940;
    d.star_data = {{1, 3}, {2, 1}};
    d.purchased_products = {"remove_ads"};
    d.saw_count = 1;
    d.hammer_count = 2;
    d.key_count = 3;
    d.cooler_count = 4;
    d.magnet_count = 5;
    d.watched_tutorial = 1;
    d.granted_purchases.tokenHashes = {"ab12"};
    d.granted_purchases.orderNos = {"o1", "o2"};
    EXPECT_EQ(
        d.ToJsonText(),
        R"({"version":1,"saved_at":1760000000,"current_level":12,"target_level":13,"total_coins":940,)"
        R"("star_data":[{"level":1,"star":3},{"level":2,"star":1}],"purchased_products":["remove_ads"],)"
        R"("saw_count":1,"hammer_count":2,"key_count":3,"cooler_count":4,"magnet_count":5,)"
        R"("watched_tutorial":1,"granted_purchases":{"token_hashes":["ab12"],"order_nos":["o1","o2"]}})");
    EXPECT_EQ(
        GameCloudSaveData().ToJsonText(),
        R"({"version":1,"saved_at":0,"current_level":0,"target_level":0,"total_coins":0,"star_data":[],)"
        R"("purchased_products":[],"saw_count":0,"hammer_count":0,"key_count":0,"cooler_count":0,)"
        R"("magnet_count":0,"watched_tutorial":0,"granted_purchases":{"token_hashes":[],"order_nos":[]}})");

    std::string error;
    EXPECT_EQ(GameCloudSaveData::FromJsonText(d.ToJsonText(), error), d);
    EXPECT_EQ(error, "");
}

TEST(GameCloudSaveDataTest, MissingAndNullMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    std::string error;
    const auto d = GameCloudSaveData::FromJsonText(
        R"({"current_level":20,"total_coins":null,"star_data":[null,{"level":4}],"extra":{"x":[1]},)"
        R"("purchased_products":["a",null]})",
        error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->version, 1);
    EXPECT_EQ(d->current_level, 20);
    EXPECT_EQ(d->total_coins, 0);
    EXPECT_EQ(d->star_data, (std::vector<MireloCloudStarData>{{4, 0}}));
    EXPECT_EQ(d->purchased_products, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(d->watched_tutorial, 0);
    EXPECT_TRUE(d->granted_purchases.Empty()) << "a document of an older client has no ledger";

    EXPECT_FALSE(GameCloudSaveData::FromJsonText("", error));
    EXPECT_EQ(error, "") << "nothing stored is not an error";
}

TEST(GameCloudSaveDataTest, UnreadableDocumentsAreRefusedWhole) {
    const std::string manyStars = [] {
        std::string s = R"({"star_data":[)";
        for (std::size_t i = 0; i <= GameCloudSaveData::MaxStarEntries; ++i)
            s += (i ? ",{" : "{") + std::string(R"("level":1,"star":1})");
        return s + "]}";
    }();
    const std::string manyProducts = [] {
        std::string s = R"({"purchased_products":[)";
        for (std::size_t i = 0; i <= GameCloudSaveData::MaxProducts; ++i)
            s += (i ? ",\"p\"" : "\"p\"");
        return s + "]}";
    }();
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // a piece of the message
    } cases[] = {
        {"syntax", R"({"current_level":)", "parse"},
        {"not an object", "[1,2]", "not a JSON object"},
        {"bare number", "12", "not a JSON object"},
        {"string level", R"({"current_level":"20"})", "'current_level' is not an integer"},
        {"real coins", R"({"total_coins":12.5})", "'total_coins' is not an integer"},
        {"coins beyond 32 bits", R"({"total_coins":4294967296})", "'total_coins' is out of range"},
        {"negative beyond 32 bits", R"({"saw_count":-2147483649})", "'saw_count' is out of range"},
        {"stars not a list", R"({"star_data":{"1":3}})", "'star_data' is not an array"},
        {"star entry not an object", R"({"star_data":[3]})", "not a JSON object"},
        {"star beyond 32 bits", R"({"star_data":[{"level":1,"star":99999999999}]})",
         "'star' is out of range"},
        {"product not a string", R"({"purchased_products":[7]})", "not a string"},
        {"product id too long", R"({"purchased_products":[")" + std::string(200, 'x') + "\"]}",
         "longer than"},
        {"too many stars", manyStars, "more than 4096 entries"},
        {"too many products", manyProducts, "more than 256 entries"},
        {"ledger not an object", R"({"granted_purchases":["ab"]})", "not a JSON object"},
        {"ledger hash not a string", R"({"granted_purchases":{"token_hashes":[1]}})", "not a string"},
        {"ledger order empty", R"({"granted_purchases":{"order_nos":[""]}})", "empty or longer"},
        {"ledger order too long", R"({"granted_purchases":{"order_nos":[")" + std::string(200, 'o') + "\"]}}",
         "empty or longer"},
        {"tutorial not an integer", R"({"watched_tutorial":true})", "not an integer"},
        {"too deep", std::string(200, '[') + std::string(200, ']'), ""},
        {"too long", "{\"x\":\"" + std::string(GameCloudSaveData::MaxTextBytes, 'x') + "\"}", "longer than"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(GameCloudSaveData::FromJsonText(c.text, error)) << c.name;
        EXPECT_NE(error, "") << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace online
