// Each account's own preferences entries: the signed-in one's under the usual keys, the others'
// kept aside, switched in one durable step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/MemoryPreferences.h"
#include "online/support/AccountScope.h"

namespace online {
namespace {

const std::vector<std::string> Keys = {"record", "ledger"};

TEST(AccountScopeTest, EachAccountFindsItsOwnValuesAndTheOthersAreKeptAside) {
    engine::MemoryPreferences prefs;
    // Progress made before any account signed in is adopted by the first one.
    prefs.set("record", "first-run");
    EXPECT_EQ(AccountScope::Enter(prefs, "alice", Keys), AccountScope::Change::Adopted);
    EXPECT_EQ(prefs.getString("record"), "first-run");
    EXPECT_EQ(AccountScope::Owner(prefs), "alice");
    prefs.set("record", "alice-level-4");
    prefs.set("ledger", "alice-grants");
    EXPECT_EQ(AccountScope::Enter(prefs, "alice", Keys), AccountScope::Change::Same);

    // Another account starts from nothing of Alice's.
    const int flushes = prefs.flushCount();
    EXPECT_EQ(AccountScope::Enter(prefs, "carol", Keys), AccountScope::Change::Switched);
    EXPECT_EQ(prefs.flushCount(), flushes + 1) << "one durable step";
    EXPECT_FALSE(prefs.has("record"));
    EXPECT_FALSE(prefs.has("ledger"));
    EXPECT_EQ(prefs.getString(AccountScope::KeptKey("record", "alice")), "alice-level-4");
    EXPECT_EQ(prefs.getString(AccountScope::KeptKey("ledger", "alice")), "alice-grants");
    prefs.set("record", "carol-level-2");

    // Back to Alice: hers in place, Carol's kept.
    EXPECT_EQ(AccountScope::Enter(prefs, "alice", Keys), AccountScope::Change::Switched);
    EXPECT_EQ(prefs.getString("record"), "alice-level-4");
    EXPECT_EQ(prefs.getString("ledger"), "alice-grants");
    EXPECT_FALSE(prefs.has(AccountScope::KeptKey("record", "alice")));
    EXPECT_EQ(prefs.getString(AccountScope::KeptKey("record", "carol")), "carol-level-2");
    EXPECT_FALSE(prefs.has(AccountScope::KeptKey("ledger", "carol"))) << "Carol had no ledger";

    // And to Carol again.
    EXPECT_EQ(AccountScope::Enter(prefs, "carol", Keys), AccountScope::Change::Switched);
    EXPECT_EQ(prefs.getString("record"), "carol-level-2");
    EXPECT_FALSE(prefs.has("ledger"));

    // No account (signed out): nothing moves.
    EXPECT_EQ(AccountScope::Enter(prefs, "", Keys), AccountScope::Change::Same);
    EXPECT_EQ(AccountScope::Owner(prefs), "carol");
}

TEST(AccountScopeTest, KeptKeysNameNoAccountAndDifferPerAccount) {
    const std::string a = AccountScope::KeptKey("QUILLORY_PLAYER_DATA", "u-1234567");
    EXPECT_EQ(a.rfind("QUILLORY_PLAYER_DATA@", 0), 0u);
    EXPECT_EQ(a.size(), std::string("QUILLORY_PLAYER_DATA@").size() + 16);
    EXPECT_EQ(a.find("1234567"), std::string::npos);
    EXPECT_NE(a, AccountScope::KeptKey("QUILLORY_PLAYER_DATA", "u-1234568"));
    EXPECT_EQ(a, AccountScope::KeptKey("QUILLORY_PLAYER_DATA", "u-1234567"));
}

}  // namespace
}  // namespace online
