/*
 * Turns a text key into the English words shown on screen. A lookup goes through one table built
 * inside a function, and its result is an owned string, so the caller may keep or change it
 * without touching the table. A key that isn't in the table is no error here: nothing is logged,
 * and the key comes back as the text. No call has to come first, since the table is built by the
 * first lookup.
 */
#include "online/ui/ConfigCtrl.h"

namespace online {

// The function-local static is built on the first call, with concurrent first calls held until it
// is ready, and the same map is returned from then on. The keys must match the strings in
// CustomLanguageKey exactly, as nothing checks the two against each other at compile time. A key
// listed twice would keep just one of its texts, without an error.
const std::map<std::string, std::string, std::less<>>& ConfigCtrl::TextByKey() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"loading_title", "Loading"},
        {"loading_default_status", "Preparing"},
        {"loading_status_initializing", "Initializing"},
        {"loading_status_checking_google", "Checking Google session"},
        {"loading_status_fetching_legal", "Checking terms"},
        {"loading_status_verifying_login", "Verifying login"},
        {"loading_status_preparing_services", "Preparing services"},
        {"loading_status_syncing_account", "Syncing account"},
        {"loading_status_finalizing", "Finalizing"},
        {"loading_status_entering_game", "Entering game"},
        {"loading_error_message", "Unable to continue. Please try again."},
        {"loading_error_tip", "Check the network connection, then retry."},
        {"loading_retry_button", "Retry"},
        {"loading_overdue_message",
         "The server is taking longer than usual. Still trying; you can retry now."},
        {"loading_quit_button", "Quit"},
        {"loading_tip_1", "Connect online services to protect your progress."},
        {"loading_tip_2", "Purchases are delivered after server verification."},
        {"loading_tip_3", "Cloud save keeps your account progress synchronized."},
        {"google_login_title", "Sign in"},
        {"google_login_description",
         "Sign in with Google to enable cloud save, gift codes, and Google Play purchases."},
        {"google_login_button", "Continue with Google"},
        {"google_login_status_prompt", "Please sign in to continue."},
        {"google_login_status_opening", "Opening Google sign-in"},
        {"google_login_status_success", "Sign-in completed."},
        {"google_login_status_canceled", "Sign-in canceled."},
        {"google_login_status_failed", "Sign-in failed. Please try again."},
        {"google_login_agreement_prefix", "I agree to"},
        {"google_login_agreement_connector", "and"},
        {"google_login_agreement_required", "Please accept the terms before signing in."},
        {"google_login_tap_to_close", "Tap outside to close"},
        {"google_login_terms_title", "Terms of Service"},
        {"google_login_privacy_title", "Privacy Policy"},
        {"google_login_legal_failed", "Legal documents are unavailable. Please try again later."},
        {"payment_processing", "Processing payment. Please wait."},
        {"payment_canceled", "Payment canceled."},
        {"purchase_start_failed", "Purchase could not be started. Please try again."},
        {"gift_code_empty", "Please enter a gift code."},
        {"gift_code_failed_retry", "Redeem failed. Please try again later."},
        {"gift_code_invalid_reward", "This gift code cannot be used right now. Please try again later."},
        {"gift_code_rewards_received", "Rewards have been delivered."},
        {"gift_code_success_prefix", "Redeemed successfully: "},
        {"giftCodePrompt", "Enter Redeem code"},
        {"gift_code_reward_separator", ", "},
        {"gift_code_reward_not_applied", "Redeem failed. The reward could not be added to your progress."},
    };
    return table;
}

std::string ConfigCtrl::GetStringByKey(std::string_view key) {
    if (key.empty())
        return {};
    const auto& table = TextByKey();
    // The map's std::less<> compares a string_view with the stored keys directly, so no temporary
    // std::string is made for the search. Matching is exact, case included: "loading_quit_button"
    // gives "Quit", while "loading_quit" finds nothing and falls through.
    if (auto it = table.find(key); it != table.end())
        return it->second;
    return std::string(key);
}

}  // namespace online
