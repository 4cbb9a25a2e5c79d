// The recharge catalogue: reading the resource (case-blind member names, enumerations by number or
// name, missing and malformed resources), cleaning, ordering and the two lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "online/commerce/RechargeProductCatalog.h"

namespace online {
namespace {

using engine::log::Level;
using engine::log::LogCapture;

// Builds catalogues from text given in the test, with the log captured from before the loading
// starts. Load feeds the text through the same resource path the game uses, so reading, cleaning
// and error reporting are all covered. The tests then look at the full list, at the list of
// offered products and at the lookup by type and slot.
class RechargeProductCatalogTest : public ::testing::Test {
  protected:
    // A catalogue loaded from `text` as its resource (absent text: no resource at all).
    RechargeProductCatalog Load(const char* text) {
        // The folder does not exist, so the override is the one source of text and a null `text`
        // is a truly missing resource. The object ends with this function, so the catalogue must
        // have read everything in its constructor.
        engine::Resources resources(std::filesystem::path("/nonexistent-quillory-resources"));
        if (text)
            resources.addOverride(RechargeProductCatalog::ResourcePath, text);
        return RechargeProductCatalog(resources);
    }
    // Reduces a list to its keys, so that one comparison checks content, order and duplicates
    // together.
    static std::vector<std::string> Keys(const std::vector<RechargeProductDefinition>& list) {
        std::vector<std::string> keys;
        for (const auto& d : list)
            keys.push_back(d.KeyOrEmpty());
        return keys;
    }
    LogCapture log;
};

TEST_F(RechargeProductCatalogTest, ReadsMembersWithoutRegardToCaseAndEnumsByNumberOrName) {
    // Both entries mean the same type and kind, once by name and once by number: "SpecialOffer"
    // equals 3 and "nonconsumable" equals 1. The member "unknown" must be skipped without an
    // error.
    const RechargeProductCatalog catalog = Load(R"({"PRODUCTS": [
        {"key": "a", "rechargetype": "SpecialOffer", "SLOTID": 4, "productId": "com.tessivane.gp99",
         "productkind": "nonconsumable", "RewardKey": "r", "enabled": true, "SortOrder": 1,
         "unknown": [1, 2]},
        {"Key": "b", "RechargeType": 3, "SlotId": 5, "ProductKind": 1, "Enabled": true, "SortOrder": 2,
         "FallbackPriceSlot": 7}]})");
    const auto& all = catalog.Definitions();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].RechargeType, RechargeType::SpecialOffer);
    EXPECT_EQ(all[1].RechargeType, RechargeType::SpecialOffer);
    EXPECT_EQ(all[0].ProductKind, RechargeProductKind::NonConsumable);
    EXPECT_EQ(all[1].ProductKind, RechargeProductKind::NonConsumable);
    EXPECT_EQ(all[0].ProductIdOrEmpty(), "com.tessivane.gp99");
    EXPECT_EQ(*all[0].RewardKey, "r");
    // A slot without a price slot takes the slot; a price slot of its own is kept.
    EXPECT_EQ(all[0].FallbackPriceSlot, 4);
    EXPECT_EQ(all[1].FallbackPriceSlot, 7);
    // A missing product id or reward key ends as "", never absent.
    ASSERT_TRUE(all[1].ProductId && all[1].RewardKey);
    EXPECT_EQ(*all[1].ProductId, "");
    EXPECT_EQ(*all[1].RewardKey, "");
}

// A member repeated in another letter case keeps the value written last in the file, whatever
// the alphabetical order of its spellings.
TEST_F(RechargeProductCatalogTest, AMemberRepeatedInAnotherCaseKeepsItsLastValueInTheFile) {
    // The rule also holds at the top level: "Products" comes after "products", so the entries a, b
    // and c vanish as a whole and are not merged with d.
    const RechargeProductCatalog catalog = Load(R"({"products": [
        {"Key": "a", "slotid": 2, "SlotId": 1, "enabled": true, "Enabled": true},
        {"Key": "b", "SlotId": 3, "Enabled": true, "enabled": false},
        {"Key": "c", "SlotId": 4, "enabled": true, "Enabled": false, "sortorder": 9, "SORTORDER": 5}],
        "Products": [
        {"Key": "d", "SlotId": 6, "enabled": false, "Enabled": true}]})");
    const auto& all = catalog.Definitions();
    ASSERT_EQ(Keys(all), std::vector<std::string>{"d"});  // the later list of products replaces the first
    EXPECT_TRUE(all[0].Enabled);
    EXPECT_EQ(all[0].SlotId, 6);

    // The same entries without the second list, so that their own repeated members can be seen.
    // Entry a ends with slot 1 because SlotId follows slotid, b ends disabled and c ends with sort
    // order 5.
    const RechargeProductCatalog one = Load(R"({"products": [
        {"Key": "a", "slotid": 2, "SlotId": 1, "enabled": true, "Enabled": true},
        {"Key": "b", "SlotId": 3, "Enabled": true, "enabled": false},
        {"Key": "c", "SlotId": 4, "enabled": true, "Enabled": false, "sortorder": 9, "SORTORDER": 5}]})");
    ASSERT_EQ(one.Definitions().size(), 3u);
    // The positions are reliable here: a and b share sort order 0 and follow by key, and c with 5
    // comes last.
    EXPECT_EQ(one.Definitions()[0].SlotId, 1);
    EXPECT_FALSE(one.Definitions()[1].Enabled);
    EXPECT_FALSE(one.Definitions()[2].Enabled);
    EXPECT_EQ(one.Definitions()[2].SortOrder, 5);
    EXPECT_EQ(Keys(one.AllProducts()), std::vector<std::string>{"a"});
}

TEST_F(RechargeProductCatalogTest, CleansAndOrdersStably) {
    const RechargeProductCatalog catalog = Load(R"({"products": [
        {"Key": "b", "SortOrder": 2, "Enabled": true},
        {"Key": "z", "SortOrder": 1, "Enabled": true},
        {"Key": "   ", "SortOrder": 0, "Enabled": true},
        {"SortOrder": 0, "Enabled": true},
        null,
        {"Key": "a", "SortOrder": 1, "Enabled": true},
        {"Key": "off", "SortOrder": 0, "SlotId": 3},
        {"Key": "a", "SortOrder": 1, "SlotId": 9, "Enabled": true}]})");
    // Sorted by SortOrder and then by key. The blank key, the missing key and the null entry are
    // gone, while the repeated key "a" is allowed and both entries stay.
    EXPECT_EQ(Keys(catalog.Definitions()), (std::vector<std::string>{"off", "a", "a", "z", "b"}));
    // Equal in both sort keys: input order kept.
    EXPECT_EQ(catalog.Definitions()[1].SlotId, 0);
    EXPECT_EQ(catalog.Definitions()[2].SlotId, 9);
    // Entries without "Enabled" are kept but never offered.
    EXPECT_EQ(Keys(catalog.AllProducts()), (std::vector<std::string>{"a", "a", "z", "b"}));
    // Slot 3 belongs to "off", which is in the list but not enabled, so the lookup must not return
    // it.
    EXPECT_EQ(catalog.GetProduct(RechargeType::Normal, 3), nullptr);
    ASSERT_NE(catalog.GetProduct(RechargeType::Normal, 9), nullptr);
    EXPECT_EQ(catalog.GetProduct(RechargeType::Normal, 9)->KeyOrEmpty(), "a");
    // The slot exists, but under another type: both have to match.
    EXPECT_EQ(catalog.GetProduct(RechargeType::NoAds, 9), nullptr);
}

TEST_F(RechargeProductCatalogTest, MissingAndMalformedResourcesLeaveItEmpty) {
    struct Case {
        const char* text;
        Level level;
        const char* line;
    };
    // A missing resource is a warning, while content that cannot be read is an error. One bad
    // entry, such as a slot given as "many", empties the whole catalogue and is not just left out.
    // The number 1e400 is well-formed JSON but too large for a double. The lines are matched up to
    // the colon, as the detail after it varies.
    const Case cases[] = {
        {nullptr, Level::Warning,
         "RechargeProductCatalog: config asset not found at Resources/Config/RechargeProductCatalog"},
        {"not json at all", Level::Error, "RechargeProductCatalog parse failed: "},
        {R"({"products": {"Key": "a"}})", Level::Error, "RechargeProductCatalog parse failed: "},
        {R"({"products": [{"Key": "a", "SlotId": "many"}]})", Level::Error,
         "RechargeProductCatalog parse failed: "},
        {R"({"products": [{"Key": "a", "RechargeType": "Weekly"}]})", Level::Error,
         "RechargeProductCatalog parse failed: "},
        {"[1, 2]", Level::Error, "RechargeProductCatalog parse failed: "},
        {R"({"products": [{"Key": "a", "SortOrder": 1e400}]})", Level::Error,
         "RechargeProductCatalog parse failed: "},
    };
    for (const Case& c : cases) {
        // Drops the messages of the row before, which would otherwise satisfy the check of this
        // one.
        log.clear();
        const RechargeProductCatalog catalog = Load(c.text);
        EXPECT_TRUE(catalog.Definitions().empty()) << (c.text ? c.text : "<missing>");
        EXPECT_TRUE(log.contains(c.level, c.line)) << (c.text ? c.text : "<missing>");
    }
    // Parse itself refuses every fault with its documented error.
    for (const char* text : {"{", R"({"products": [{"SlotId": 1e400}]})", R"({"products": [-1e999]})"})
        EXPECT_THROW(RechargeProductCatalog::Parse(text), std::runtime_error) << text;
    log.clear();
    // JSON null, for the whole text or for the list, counts as an empty catalogue and not as a
    // fault, so no error may be logged.
    EXPECT_TRUE(Load("null").Definitions().empty());
    EXPECT_TRUE(Load(R"({"products": null})").Definitions().empty());
    EXPECT_FALSE(log.contains(Level::Error, "RechargeProductCatalog"));
}

TEST_F(RechargeProductCatalogTest, ShippedCatalogueOffersTheNineStoreProductsBySlot) {
    // Reads the packaged resource instead of a text from the test, so an edit of the shipped
    // catalogue can fail here.
    const RechargeProductCatalog catalog{engine::Resources(engine::Resources::packagedRoot())};
    const std::vector<std::string> ids{
        "com.tessivane.gp99",   "com.tessivane.gp499",  "com.tessivane.gp999",
        "com.tessivane.gp1499", "com.tessivane.gp1999", "com.tessivane.gp2999",
        "com.tessivane.gp4999", "com.tessivane.gp9999", "com.tessivane.gp19999"};
    const auto all = catalog.AllProducts();
    ASSERT_EQ(all.size(), ids.size());
    // The offered list must come sorted so that position i holds slot i + 1: the first id sits in
    // slot 1 and the ninth in slot 9. A swapped sort order or a gap in the slots is therefore
    // caught too.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(all[i].ProductIdOrEmpty(), ids[i]);
        EXPECT_EQ(all[i].SlotId, static_cast<int>(i) + 1);
        EXPECT_EQ(all[i].ProductKind, RechargeProductKind::Consumable);
    }
}

}  // namespace
}  // namespace online
