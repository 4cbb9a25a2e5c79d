/*
 * Gives compile-time names to the strings that look up online texts, so a mistyped name fails to
 * compile where a mistyped literal would merely show up on screen. It holds keys and no wording: a
 * constant goes to ConfigCtrl::GetStringByKey, which returns the text. Adding a text takes both a
 * constant here and an entry in ConfigCtrl's table.
 */
#pragma once
// The names of the keys of the online text table (ConfigCtrl).
#include <array>

namespace online {

// Used as a namespace of constants; no instance is needed. Each value points to a string literal,
// which lives as long as the program, so the pointers can be stored freely.
struct CustomLanguageKey {
    static constexpr const char* LoadingTitle = "loading_title";
    static constexpr const char* LoadingDefaultStatus = "loading_default_status";
    static constexpr const char* LoadingStatusInitializing = "loading_status_initializing";
    static constexpr const char* LoadingStatusCheckingGoogle = "loading_status_checking_google";
    static constexpr const char* LoadingStatusFetchingLegal = "loading_status_fetching_legal";
    static constexpr const char* LoadingStatusVerifyingLogin = "loading_status_verifying_login";
    static constexpr const char* LoadingStatusPreparingServices = "loading_status_preparing_services";
    static constexpr const char* LoadingStatusSyncingAccount = "loading_status_syncing_account";
    static constexpr const char* LoadingStatusFinalizing = "loading_status_finalizing";
    static constexpr const char* LoadingStatusEnteringGame = "loading_status_entering_game";
    static constexpr const char* LoadingErrorMessage = "loading_error_message";
    static constexpr const char* LoadingErrorTip = "loading_error_tip";
    static constexpr const char* LoadingRetryButton = "loading_retry_button";
    // Unlike LoadingErrorMessage, whose text says the loading can't continue, this one's text says
    // the attempt is still running while a retry is already possible.
    static constexpr const char* LoadingOverdueMessage = "loading_overdue_message";
    static constexpr const char* LoadingQuitButton = "loading_quit_button";

    static constexpr const char* GoogleLoginTitle = "google_login_title";
    static constexpr const char* GoogleLoginDescription = "google_login_description";
    static constexpr const char* GoogleLoginButton = "google_login_button";
    static constexpr const char* GoogleLoginStatusPrompt = "google_login_status_prompt";
    static constexpr const char* GoogleLoginStatusOpening = "google_login_status_opening";
    static constexpr const char* GoogleLoginStatusSuccess = "google_login_status_success";
    static constexpr const char* GoogleLoginStatusCanceled = "google_login_status_canceled";
    static constexpr const char* GoogleLoginStatusFailed = "google_login_status_failed";
    static constexpr const char* GoogleLoginAgreementPrefix = "google_login_agreement_prefix";
    static constexpr const char* GoogleLoginAgreementConnector = "google_login_agreement_connector";
    static constexpr const char* GoogleLoginAgreementRequired = "google_login_agreement_required";
    static constexpr const char* GoogleLoginTapToClose = "google_login_tap_to_close";
    static constexpr const char* GoogleLoginTermsTitle = "google_login_terms_title";
    static constexpr const char* GoogleLoginPrivacyTitle = "google_login_privacy_title";
    static constexpr const char* GoogleLoginLegalFailed = "google_login_legal_failed";

    static constexpr const char* PaymentProcessing = "payment_processing";
    static constexpr const char* PaymentCanceled = "payment_canceled";
    static constexpr const char* PurchaseStartFailed = "purchase_start_failed";

    static constexpr const char* GiftCodeEmpty = "gift_code_empty";
    static constexpr const char* GiftCodeFailedRetry = "gift_code_failed_retry";
    static constexpr const char* GiftCodeInvalidReward = "gift_code_invalid_reward";
    static constexpr const char* GiftCodeRewardsReceived = "gift_code_rewards_received";
    // The text ends in a colon and a space, so a reward list can follow it directly. With
    // GiftCodeRewardSeparator, whose text is a comma and a space, rewards A and B read "Redeemed
    // successfully: A, B".
    static constexpr const char* GiftCodeSuccessPrefix = "gift_code_success_prefix";
    // The one key here written in camel case. The table spells it the same way, and changing it on
    // one side alone would put the raw key on screen.
    static constexpr const char* GiftCodePrompt = "giftCodePrompt";
    static constexpr const char* GiftCodeRewardSeparator = "gift_code_reward_separator";
    static constexpr const char* GiftCodeRewardNotApplied = "gift_code_reward_not_applied";

    // The tips the loading card cycles through, in this order.
    static constexpr std::array<const char*, 3> LoadingTipKeys = {"loading_tip_1", "loading_tip_2",
                                                                  "loading_tip_3"};
};

}  // namespace online
