// The stored consent to a set of legal documents.
#include <gtest/gtest.h>

#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/Preferences.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/server/LegalRecords.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

LoginLegalBundleResponseData Bundle(const char* id) {
    LoginLegalBundleResponseData b;
    b.policy_set_id = id;
    return b;
}

class LoginLegalConsentStoreTest : public ::testing::Test {
  protected:
    std::string Stored() const {
        return store.getString(LoginLegalConsentStore::AcceptedPolicySetIdKey, "<none>");
    }
    engine::MemoryPreferences store;
};

TEST_F(LoginLegalConsentStoreTest, TickingStoresTheSetAndUntickingDeletesIt) {
    const auto bundle = Bundle("legal-2026-01");
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &bundle));
    LoginLegalConsentStore::SetAccepted(store, &bundle, true);
    EXPECT_EQ(Stored(), "legal-2026-01");
    EXPECT_TRUE(LoginLegalConsentStore::IsAccepted(store, &bundle));
    const auto newer = Bundle("legal-2026-02");
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &newer)) << "a new set asks again";
    const auto differentCase = Bundle("LEGAL-2026-01");
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &differentCase)) << "ids compare exactly";

    LoginLegalConsentStore::SetAccepted(store, &bundle, false);
    EXPECT_FALSE(store.has(LoginLegalConsentStore::AcceptedPolicySetIdKey));
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &bundle));
}

TEST_F(LoginLegalConsentStoreTest, WithdrawingAnotherSetLeavesTheStoredOneAlone) {
    const auto accepted = Bundle("set-a");
    const auto other = Bundle("set-b");
    LoginLegalConsentStore::SetAccepted(store, &accepted, true);
    LoginLegalConsentStore::SetAccepted(store, &other, false);
    EXPECT_EQ(Stored(), "set-a");
    LoginLegalConsentStore::SetAccepted(store, &other, true);
    EXPECT_EQ(Stored(), "set-b") << "accepting a set replaces the earlier one";
}

TEST_F(LoginLegalConsentStoreTest, NoBundleOrAnEmptyIdIsNeverStoredNorAccepted) {
    const auto unnamed = Bundle("");
    LoginLegalConsentStore::SetAccepted(store, &unnamed, true);
    LoginLegalConsentStore::SetAccepted(store, nullptr, true);
    EXPECT_FALSE(store.has(LoginLegalConsentStore::AcceptedPolicySetIdKey));
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &unnamed));
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, nullptr));

    // An empty stored value does not make an empty id accepted either.
    store.set(LoginLegalConsentStore::AcceptedPolicySetIdKey, "");
    EXPECT_FALSE(LoginLegalConsentStore::IsAccepted(store, &unnamed));
    LoginLegalConsentStore::SetAccepted(store, &unnamed, false);
    EXPECT_TRUE(store.has(LoginLegalConsentStore::AcceptedPolicySetIdKey));
}

TEST(LoginLegalConsentStoreWorldTest, UsesTheWorldsPreferences) {
    engine::testing::SteppedWorld sw;
    const auto bundle = Bundle("set-w");
    LoginLegalConsentStore::SetAccepted(&bundle, true);
    EXPECT_EQ(
        sw->services().get<engine::Preferences>().getString(LoginLegalConsentStore::AcceptedPolicySetIdKey),
        "set-w");
    EXPECT_TRUE(LoginLegalConsentStore::IsAccepted(&bundle));
}

}  // namespace
}  // namespace online
