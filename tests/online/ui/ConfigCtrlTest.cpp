/*
 * Checks the table that maps text keys to player-facing wording, and the clock helper used for
 * time stamps. The table is tested from both sides: lookups by key must give the exact text or
 * hand the key back, and the named constants plus the loading tips must account for the table's
 * full size. A constant without a text therefore fails, and so does a text without a constant. The
 * clock test swaps in a fixed engine time and then takes it away again.
 */
#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "online/support/Utility.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"

namespace online {
namespace {

// An unknown key comes back unchanged, so a missing text shows up on screen as its key. The last
// case shows that matching is case-sensitive: the capitalised spelling is not found and is
// returned as it stands.
TEST(ConfigCtrlTest, LooksKeysUpAndFallsBackToTheKey) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"", ""},
        {"not_a_key", "not_a_key"},
        {CustomLanguageKey::LoadingTitle, "Loading"},
        {CustomLanguageKey::GoogleLoginDescription,
         "Sign in with Google to enable cloud save, gift codes, and Google Play purchases."},
        {CustomLanguageKey::GiftCodePrompt, "Enter Redeem code"},
        {CustomLanguageKey::GiftCodeSuccessPrefix, "Redeemed successfully: "},
        {CustomLanguageKey::GiftCodeRewardSeparator, ", "},
        {CustomLanguageKey::LoadingErrorTip, "Check the network connection, then retry."},
        {"Loading_Title", "Loading_Title"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigCtrl::GetStringByKey(c.key), c.text) << "key " << c.key;
}

TEST(ConfigCtrlTest, EveryNamedKeyAndTipHasAText) {
    // A key added to the table must be added here too, or the size check at the end fails. The 41
    // entries and 3 tips make 44; two constants sharing one key string would also break that sum.
    const char* named[] = {
        CustomLanguageKey::LoadingTitle,
        CustomLanguageKey::LoadingDefaultStatus,
        CustomLanguageKey::LoadingStatusInitializing,
        CustomLanguageKey::LoadingStatusCheckingGoogle,
        CustomLanguageKey::LoadingStatusFetchingLegal,
        CustomLanguageKey::LoadingStatusVerifyingLogin,
        CustomLanguageKey::LoadingStatusPreparingServices,
        CustomLanguageKey::LoadingStatusSyncingAccount,
        CustomLanguageKey::LoadingStatusFinalizing,
        CustomLanguageKey::LoadingStatusEnteringGame,
        CustomLanguageKey::LoadingErrorMessage,
        CustomLanguageKey::LoadingErrorTip,
        CustomLanguageKey::LoadingRetryButton,
        CustomLanguageKey::LoadingOverdueMessage,
        CustomLanguageKey::LoadingQuitButton,
        CustomLanguageKey::GoogleLoginTitle,
        CustomLanguageKey::GoogleLoginDescription,
        CustomLanguageKey::GoogleLoginButton,
        CustomLanguageKey::GoogleLoginStatusPrompt,
        CustomLanguageKey::GoogleLoginStatusOpening,
        CustomLanguageKey::GoogleLoginStatusSuccess,
        CustomLanguageKey::GoogleLoginStatusCanceled,
        CustomLanguageKey::GoogleLoginStatusFailed,
        CustomLanguageKey::GoogleLoginAgreementPrefix,
        CustomLanguageKey::GoogleLoginAgreementConnector,
        CustomLanguageKey::GoogleLoginAgreementRequired,
        CustomLanguageKey::GoogleLoginTapToClose,
        CustomLanguageKey::GoogleLoginTermsTitle,
        CustomLanguageKey::GoogleLoginPrivacyTitle,
        CustomLanguageKey::GoogleLoginLegalFailed,
        CustomLanguageKey::PaymentProcessing,
        CustomLanguageKey::PaymentCanceled,
        CustomLanguageKey::PurchaseStartFailed,
        CustomLanguageKey::GiftCodeEmpty,
        CustomLanguageKey::GiftCodeFailedRetry,
        CustomLanguageKey::GiftCodeInvalidReward,
        CustomLanguageKey::GiftCodeRewardsReceived,
        CustomLanguageKey::GiftCodeSuccessPrefix,
        CustomLanguageKey::GiftCodePrompt,
        CustomLanguageKey::GiftCodeRewardSeparator,
        CustomLanguageKey::GiftCodeRewardNotApplied,
    };
    // Asks the table itself, because a lookup through GetStringByKey would hide a missing key by
    // returning the key.
    for (const char* key : named)
        EXPECT_TRUE(ConfigCtrl::TextByKey().count(key)) << key;
    // Stops the test before the indexing below could run past the end; the closing sum also relies
    // on there being three.
    ASSERT_EQ(CustomLanguageKey::LoadingTipKeys.size(), 3u);
    EXPECT_EQ(ConfigCtrl::GetStringByKey(CustomLanguageKey::LoadingTipKeys[0]),
              "Connect online services to protect your progress.");
    EXPECT_EQ(ConfigCtrl::GetStringByKey(CustomLanguageKey::LoadingTipKeys[1]),
              "Purchases are delivered after server verification.");
    EXPECT_EQ(ConfigCtrl::GetStringByKey(CustomLanguageKey::LoadingTipKeys[2]),
              "Cloud save keeps your account progress synchronized.");
    // The named keys and the three tips are the whole table.
    EXPECT_EQ(ConfigCtrl::TextByKey().size(), std::size(named) + 3);
}

TEST(UtilityTest, CurrentTimeStampIsUnixSeconds) {
    engine::setUnixTimeOverride(1'700'000'123);
    EXPECT_EQ(Utility::GetCurTimeStamp(), 1'700'000'123);
    // The override stays in force until cleared, so it is removed here to let the real clock
    // through again.
    engine::setUnixTimeOverride(std::nullopt);
    // Real time cannot be known in advance, so only a lower bound is checked; a zero or a count
    // from process start would fail it.
    EXPECT_GT(Utility::GetCurTimeStamp(), 1'700'000'000);
}

}  // namespace
}  // namespace online
