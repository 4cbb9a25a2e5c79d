// The order cache's persistent form and the preferences JSON store it is kept with.
#include <gtest/gtest.h>

#include "engine/storage/MemoryPreferences.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/support/PreferencesJsonStore.h"

namespace online {
namespace {

constexpr const char* Key = CachedOrderStore::CacheKey;

// Fills both lists, so the text and round-trip checks cover orders and pending purchases together.
// The second order has an empty accountId to show that an empty string is written out and not
// skipped.
CachedOrderStore sample() {
    CachedOrderStore s;
    s.createdOrders.push_back(
        {"A1", "coins_small", "com.tessivane.gp99", "Consumable", 1, 0, 1'766'000'000, "acc-1"});
    s.createdOrders.push_back({"A2", "no_ads", "com.tessivane.noads", "NonConsumable", 2, 1, 50, ""});
    CachedPendingPurchase p;
    p.orderNo = "A1";
    p.productKey = "coins_small";
    p.productId = "com.tessivane.gp99";
    p.rechargeType = 0;
    p.slotId = 1;
    p.purchaseToken = "tok-1";
    p.orderId = "GPA.1";
    p.purchaseState = "PURCHASED";
    p.clientTraceId = "trace-0123456789abcdef0123456789abcdef";
    p.recoverTried = true;
    p.retryCount = 2;
    p.updatedAt = 4'102'444'800;  // past 2038: the time is 64 bits wide
    p.accountId = "acc-1";
    s.pendingPurchases.push_back(p);
    return s;
}

TEST(CachedOrderStoreTest, IsWrittenUnderItsKeyWithMembersInOrderAndReadBack) {
    engine::MemoryPreferences prefs;
    PreferencesJsonStore::Save(prefs, Key, sample());
    EXPECT_EQ(std::string(Key), "google_sdk_order_cache");
    // Save only sets the text. The caller decides when to flush, which lets a cache change share
    // one flush with other writes.
    EXPECT_EQ(prefs.flushCount(), 0) << "saving does not force the store to disk";
    EXPECT_EQ(
        prefs.getString(Key),
        R"({"createdOrders":[)"
        R"({"orderNo":"A1","productKey":"coins_small","productId":"com.tessivane.gp99",)"
        R"("productKind":"Consumable","slotId":1,"rechargeType":0,"createdAt":1766000000,"accountId":"acc-1"},)"
        R"({"orderNo":"A2","productKey":"no_ads","productId":"com.tessivane.noads",)"
        R"("productKind":"NonConsumable","slotId":2,"rechargeType":1,"createdAt":50,"accountId":""}],)"
        R"("pendingPurchases":[{"orderNo":"A1","productKey":"coins_small","productId":"com.tessivane.gp99",)"
        R"("rechargeType":0,"slotId":1,"purchaseToken":"tok-1","orderId":"GPA.1","purchaseState":"PURCHASED",)"
        R"("clientTraceId":"trace-0123456789abcdef0123456789abcdef","recoverTried":true,"retryCount":2,)"
        R"("updatedAt":4102444800,"accountId":"acc-1"}]})");
    // The comparison is with a freshly built sample, so a member that is written but not read
    // back, or read into the wrong place, makes the two stores differ.
    EXPECT_EQ(PreferencesJsonStore::Load<CachedOrderStore>(prefs, Key), sample());
}

TEST(CachedOrderStoreTest, TextsThatHoldNoCacheReadAsAnEmptyOne) {
    // The texts fail at different depths: nothing at all, a null literal, broken syntax, a root of
    // the wrong type, an object without members, and a proper object whose list is a string. Each
    // must load without an exception.
    const char* texts[] = {"", "null", "not json {", "[1, 2]", "42", "{}", R"({"createdOrders": "x"})"};
    for (const char* text : texts) {
        engine::MemoryPreferences prefs;
        prefs.set(Key, text);
        const auto store = PreferencesJsonStore::Load<CachedOrderStore>(prefs, Key);
        EXPECT_TRUE(store.createdOrders.empty()) << text;
        EXPECT_TRUE(store.pendingPurchases.empty()) << text;
    }
    // A key that was never set takes another path than a key set to an empty string, so it is
    // checked apart from the table.
    engine::MemoryPreferences absent;
    EXPECT_EQ(PreferencesJsonStore::Load<CachedOrderStore>(absent, Key), CachedOrderStore{});

    // The next save replaces a text that was no cache.
    engine::MemoryPreferences prefs;
    prefs.set(Key, "not json {");
    // Save must not depend on the old text being readable, or one damaged cache would block every
    // later record.
    PreferencesJsonStore::Save(prefs, Key, sample());
    EXPECT_EQ(PreferencesJsonStore::Load<CachedOrderStore>(prefs, Key), sample());
}

TEST(CachedOrderStoreTest, AnEntryWithOddMembersKeepsWhatCanBeRead) {
    // One odd member must not cost the other entries, nor the rest of this one: it may be paid for.
    struct Case {
        const char* entry;
        CachedPendingPurchase expected;
    };
    // An empty object is still an entry: the first row expects one pending purchase with default
    // members, not an empty list.
    CachedPendingPurchase defaults;
    CachedPendingPurchase tokenOnly = defaults;
    tokenOnly.purchaseToken = "tok";
    // Only the token and productId survive this row. "3" is a string, 1 is not a boolean, 1.5 and
    // -2.5 are not integers, and 99999999999 does not fit 32 bits, so each of those members keeps
    // its default.
    CachedPendingPurchase oddTypes = tokenOnly;
    oddTypes.productId = "p";
    // The last row uses 2^64-1, which would turn into -1 in a signed type, and 2^63, one above the
    // largest signed 64-bit value.
    const Case cases[] = {
        {R"({})", defaults},
        {R"({"purchaseToken":"tok"})", tokenOnly},
        {R"({"orderNo":null,"productKey":null,"purchaseToken":"tok","rechargeType":null})", tokenOnly},
        {R"({"purchaseToken":"tok","productId":"p","retryCount":"3","recoverTried":1,"slotId":1.5,)"
         R"("updatedAt":-2.5,"rechargeType":99999999999,"extra":[1]})",
         oddTypes},
        // Beyond every integer type: kept at the default, never wrapped round to a negative number.
        {R"({"purchaseToken":"tok","updatedAt":18446744073709551615,"rechargeType":18446744073709551615,)"
         R"("slotId":9223372036854775808})",
         tokenOnly},
    };
    for (const Case& c : cases) {
        engine::MemoryPreferences prefs;
        // Each list starts with a value that is no object, 7 and "x". Both must be skipped without
        // taking a slot, which is why the entry under test is expected at index 0 of a list of
        // one.
        prefs.set(Key, std::string(R"({"createdOrders":[7,{"orderNo":"A9"}],"pendingPurchases":["x",)") +
                           c.entry + "]}");
        const auto store = PreferencesJsonStore::Load<CachedOrderStore>(prefs, Key);
        ASSERT_EQ(store.pendingPurchases.size(), 1u) << c.entry;
        EXPECT_EQ(store.pendingPurchases[0], c.expected) << c.entry;
        ASSERT_EQ(store.createdOrders.size(), 1u);
        EXPECT_EQ(store.createdOrders[0].orderNo, "A9");
        // A9 carries nothing but its number, so its time falls back to 0.
        EXPECT_EQ(store.createdOrders[0].createdAt, 0);
    }
}

}  // namespace
}  // namespace online
