// The purchase routine of the start-up flow against scripted sign-in, a fake store and a transport
// that answers by path, on a stepped clock: every way a purchase can end, what the player is told,
// what is granted (once, by the ledger) and what the order cache keeps for recovery.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/flow/FlowContext.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/server/JwtSession.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/support/PreferencesJsonStore.h"
#include "online/ui/ConfigCtrl.h"
#include "support/SecretsUsed.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using testing::RecordingRewardAdapter;
using testing::RoutedNetworkClient;
using testing::ScriptedLogin;

// Drives purchases from the press of the button to the grant, with the server, the store, the
// sign-in and the reward adapter replaced by fakes that the fixture owns. A purchase creates an
// order on the server, opens the store with that order's number as the account tag, submits the
// token it gets back and grants the reward. The order cache and the grant ledger live in the
// world's preferences, so they outlast a flow, and StartUp can play a restart by destroying one
// flow and starting another. Tests script the answers, step frames and then compare tips, request
// counts, grants and the cache.
constexpr std::int64_t Now = 1'760'000'000;
constexpr const char* SessionToken = "session-token-6a0d93c1f27e48b5";
constexpr const char* AuthPath = "/api/v1/auth/google";
constexpr const char* CreatePath = "/api/v1/recharge/create";
constexpr const char* SubmitPath = "/api/v1/recharge/submit";
constexpr const char* QueryPath = "/api/v1/recharge/query";
constexpr const char* Gp99 = "com.tessivane.gp99";

// Compared as whole text with the tip in the log, so a change of the wording in the flow has to be
// repeated here.
const std::string RecoveryTip =
    "Your payment is still being confirmed. Your coins will arrive on their own shortly.";
const std::string RewardTip = "Payment received! Your reward is on its way and will arrive shortly.";
// A function and not a constant, so the text is looked up when a test runs and not during static
// initialisation.
std::string StartFailedTip() {
    return ConfigCtrl::GetStringByKey("purchase_start_failed");
}
std::string CanceledTip() {
    return FlowContext::TextOr("payment_canceled", "Payment canceled.");
}

NetworkResponse Ok(const std::string& data) {
    return RoutedNetworkClient::Reply(200, R"({"code":0,"message":"ok","data":)" + data + "}");
}
// An empty number is allowed, and one row of the table uses it: the call succeeds, but the answer
// names no order to buy against.
NetworkResponse Created(const std::string& orderNo) {
    return Ok(R"({"order_no":")" + orderNo + R"("})");
}
// The reward is raw JSON, which lets a row pass "null" or "{}" in its place. The default of 150
// coins reaches the reward adapter as 150 of item 1.
NetworkResponse Submitted(const std::string& status, const std::string& reward = R"({"coins":150})") {
    return Ok(R"({"verified":true,"status":")" + status + R"(","reward":)" + reward + "}");
}
NetworkResponse Paid() {
    return Submitted("paid");
}
// Verified but not paid, with no reward: the answer is well formed and still must not lead to a
// grant.
NetworkResponse NotPaid() {
    return Submitted("pending", "null");
}
// The refusal sits in the body's code while the HTTP status is 200, unlike in the two answers
// below, whose status already tells of the failure.
NetworkResponse BusinessError(const std::string& message) {
    return RoutedNetworkClient::Reply(200, R"({"code":4004,"message":")" + message + R"(","data":null})");
}
NetworkResponse ServerError() {
    return RoutedNetworkClient::Reply(500, R"({"code":5000,"message":"Internal error.","data":null})");
}
NetworkResponse Unauthorised() {
    return RoutedNetworkClient::Reply(401, R"({"code":1001,"message":"Session is missing.","data":null})");
}
// The connection dropped: no status, no body.
NetworkResponse Lost() {
    NetworkResponse r;
    r.ErrorMessage = "Connection reset by peer.";
    return r;
}

// Token, store order id and account tag are left out, because FakeStore::Answer fills them in when
// the answer is given. A state of "PENDING" still counts as a success of the store call.
PlatformPurchaseResult Bought(const std::string& state = "PURCHASED") {
    PlatformPurchaseResult r;
    r.Success = true;
    r.Purchase.ProductId = Gp99;
    r.Purchase.PurchaseState = state;
    return r;
}
PlatformPurchaseResult StoreFailed(const std::string& error) {
    PlatformPurchaseResult r;
    r.ErrorMessage = error;
    return r;
}
// Sets an error message as well as the cancel flag, so the row that uses it shows that the flag
// decides the tip: the player reads that the payment was cancelled, not that it failed to start.
PlatformPurchaseResult StoreCancelled() {
    PlatformPurchaseResult r;
    r.UserCancelled = true;
    r.ErrorMessage = "The player cancelled the purchase.";
    return r;
}

// The store: answers each purchase from the script at once, or keeps the callback (no script)
// until the test answers it. A successful answer carries `token` and the account tag the purchase
// was launched with, as the store does.
class FakeStore final : public IPlatformBilling {
  public:
    bool IsAvailable() const override { return true; }
    bool IsReady() const override { return ready; }
    // Reports success at once whatever `ready` says, so a test can have a billing bridge that
    // initialised well and still has not loaded its products.
    void Initialize(engine::Component*, const std::vector<RechargeProductDefinition>&,
                    InitializeCallback callback) override {
        callback(true, "");
    }
    // An empty price stands for a product the store does not know; the fallback is left to the
    // caller.
    std::string GetLocalizedPrice(const std::string& productId) const override {
        auto it = prices.find(productId);
        return it == prices.end() ? std::string() : it->second;
    }
    // The tag and the callback are stored before the scripted answer is given, because Answer
    // reads both. Without a script the callback stays in `held`, which is how a test keeps the
    // store's sheet open.
    void Purchase(engine::Component*, const RechargeProductDefinition*,
                  const std::string& obfuscatedAccountId, PurchaseCallback callback) override {
        accountTags.push_back(obfuscatedAccountId);
        held = std::move(callback);
        tag = obfuscatedAccountId;
        if (script)
            Answer(*script);
    }
    void RestorePurchases(engine::Component*, RestoreCallback callback) override { callback({}); }

    // Gives the stored callback its result. Only a success gets a token, an order id and a tag;
    // the id ends in the number of purchases launched so far, so the first is GPA.3388-1.
    void Answer(PlatformPurchaseResult result) {
        if (result.Success) {
            result.Purchase.PurchaseToken = token;
            result.Purchase.OrderId = "GPA.3388-" + std::to_string(accountTags.size());
            result.Purchase.ObfuscatedAccountId = tag;
        }
        // The callback is taken out and `held` cleared before the call, so a purchase started from
        // inside the callback keeps its own callback. A second Answer finds nothing to call and
        // does nothing.
        auto callback = std::move(held);
        held = nullptr;
        if (callback)
            callback(result);
    }

    bool ready = true;
    // Stays in force for later purchases until a test changes it; it is not used up by an answer.
    std::optional<PlatformPurchaseResult> script;
    std::string token;
    std::map<std::string, std::string> prices;
    // One entry for each launched purchase, so its size is also the number of times the store was
    // opened.
    std::vector<std::string> accountTags;
    // Not null while a purchase waits for its answer. Tests step until then to know that the order
    // was created and the sheet is up.
    PurchaseCallback held;

  private:
    std::string tag;
};

class FlowPurchaseTest : public ::testing::Test {
  protected:
    // Prepares a signed-in player who has accepted the terms and an order query that answers "not
    // paid". The create and submit answers are left to each test.
    void SetUp() override {
        engine::setUnixTimeOverride(Now);
        engine::testing::recordSecretUsed(SessionToken);
        engine::testing::recordSecretUsed(ScriptedLogin::SignedIn().IdToken);
        network.defaults["/api/v1/legal/login-bundle"] = Ok(
            R"({"policy_set_id":"ps-buy","documents":[{"document_type":"terms_of_service","raw_text":"t"}]})");
        network.defaults[AuthPath] =
            Ok(std::string(R"({"token":")") + SessionToken + R"(","user_id":"u-1","expires_at":)" +
               std::to_string(Now + 86'400) + "}");
        // The flow asks for its order after a submit that was not paid. This default keeps that
        // question from turning into a grant unless a test queues a paid answer.
        network.defaults[QueryPath] = Ok(R"({"order_no":"","status":"created","reward":null})");
        LoginLegalBundleResponseData bundle;
        bundle.policy_set_id = "ps-buy";
        LoginLegalConsentStore::SetAccepted(&bundle, true);

        OnlineImports overrides;
        overrides.billing = [this](const GoogleSdkLocalConfig&) -> std::shared_ptr<IPlatformBilling> {
            // Read when the flow builds its services, so a change of withBilling takes effect at
            // the next StartUp and not in a running flow.
            return withBilling ? store : nullptr;
        };
        GoogleSdkLocalConfig config;
        config.gameServerBaseUrl = "http://127.0.0.1:18480";
        config.appId = "quillory-test-app";
        config.appSecret = "test-app-secret-7f3a9c2e51d4";
        config.googleWebClientId = "test-web-client";
        config.timeoutSeconds = 5;
        overrides.config = config;
        overrides.loginProvider = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<ILoginProvider> {
            return std::make_unique<testing::LoginPassThrough>(login);
        };
        overrides.networkClient = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<INetworkClient> {
            return std::make_unique<testing::NetworkPassThrough>(network);
        };
        testing::SetServices(sw.world(), std::move(overrides));
        OnlineImports adapters;
        // A shared pointer to the same adapter goes to each flow, so the grants add up across
        // restarts and a double grant after one can be seen.
        adapters.rewardAdapter = [this] { return rewards; };
        adapters.purchaseGranted = [this](const RechargeProductDefinition& d) {
            celebrated.push_back(d.ProductIdOrEmpty());
        };
        // With no interactive screen to fall back on, a refused silent sign-in ends the attempt.
        adapters.signInScreen = [](bool) -> IInteractiveSignInScreen* { return nullptr; };
        testing::SetAdapters(sw.world(), std::move(adapters));

        // Copied from the shipped catalogue, so the tests fail if the product is no longer offered
        // there. The member also gives StartPurchase a pointer that stays valid for the whole
        // test.
        for (const auto& d : RechargeProductCatalog::Instance().AllProducts())
            if (d.ProductIdOrEmpty() == Gp99)
                definition = d;
        ASSERT_EQ(definition.ProductIdOrEmpty(), Gp99) << "the shipped catalogue offers " << Gp99;
    }
    // The flow is destroyed while the fakes still exist. The overlay and the loading view are
    // closed as well, so a test that stopped halfway leaves neither of them up.
    void TearDown() override {
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            sw->destroy(&flow->object());
        sw.frame();
        PaymentWaitingOverlay::Hide();
        LoadingView::CloseView();
        engine::setUnixTimeOverride(std::nullopt);
    }

    // Creates a flow when there is none. Call it again after a StartUp instead of keeping the
    // pointer, since StartUp destroys the flow that was running.
    GoogleSdkBootstrapFlow* Flow() { return GoogleSdkBootstrapFlow::EnsureInstance(); }
    engine::Preferences& Prefs() { return sw->services().get<engine::Preferences>(); }

    // A start of the app on a fresh flow: sign-in, billing, recovery.
    bool StartUp() {
        // The frame between the destroy and the new start lets the old flow go before
        // EnsureInstance is asked for another. Preferences are not touched, so cached orders and
        // the ledger are there for the new flow's recovery.
        if (auto* flow = GoogleSdkBootstrapFlow::Instance()) {
            sw->destroy(&flow->object());
            sw.frame();
        }
        LoadingView::OpenView();
        bool done = false;
        Flow()->BeginBootstrap([&done] { done = true; });
        // Both are needed: a start-up can call back and still have no session, and the purchase
        // tests need online features to be on.
        return StepUntil([&] { return done; }) && Flow()->CanUseOnlineFeatures();
    }
    // Frames until `done`, at most `seconds` of game time.
    bool StepUntil(const std::function<bool()>& done, double seconds = 30.0) {
        // With a frame time of 0.25 s, 30 seconds are 120 frames. The condition is tested before
        // each frame and once more at the end, so one that already holds costs no frame.
        const int frames = static_cast<int>(seconds / sw.frameTime());
        for (int i = 0; i < frames && !done(); ++i)
            sw.frame();
        return done();
    }
    // A fresh purchase token for the store's next successful answer.
    void NextToken(const std::string& token) {
        store->token = token;
        engine::testing::recordSecretUsed(token);
    }
    // Loaded afresh on each call, so a test sees what has been saved and has to call it again
    // after stepping. It goes through Flow(), which would start a new flow if there were none.
    CachedOrderStore Cache() { return Flow()->Purchases().OrderRecovery()->LoadStore(); }
    GrantedPurchaseLedger Ledger() { return Flow()->Purchases().OrderRecovery()->LoadLedger(); }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    static int Count(const engine::log::LogCapture& log, std::string_view text) {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // The tips are read from the log, where each one is a line beginning with "OnlineToast: ".
    // That prefix is 13 characters long, and what follows it is the text the player sees.
    static std::vector<std::string> Tips(const engine::log::LogCapture& log) {
        std::vector<std::string> tips;
        for (const auto& line : log.lines())
            if (line.text.rfind("OnlineToast: ", 0) == 0)
                tips.push_back(line.text.substr(13));
        return tips;
    }

    engine::testing::SteppedWorld sw;
    ScriptedLogin login;
    RoutedNetworkClient network;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    bool withBilling = true;
    std::shared_ptr<RecordingRewardAdapter> rewards = std::make_shared<RecordingRewardAdapter>();
    std::vector<std::string> celebrated;
    RechargeProductDefinition definition;
};

// The two halves of an unfinished purchase: {1, 0} is an order whose store purchase is not known,
// {1, 1} one whose purchase also waits to be settled. {0, 0} means recovery has nothing to do.
struct CacheSize {
    std::size_t created = 0, pending = 0;
    bool operator==(const CacheSize&) const = default;
};
// Lets a failed comparison print the two counts instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CacheSize& c) {
    return out << "{created " << c.created << ", pending " << c.pending << "}";
}
CacheSize SizeOf(const CachedOrderStore& s) {
    return {s.createdOrders.size(), s.pendingPurchases.size()};
}

// --- One table over the ends of a purchase

TEST_F(FlowPurchaseTest, EveryEndOfAPurchaseTellsThePlayerGrantsAtMostOnceAndKeepsWhatRecoveryNeeds) {
    using Answers = std::vector<std::optional<NetworkResponse>>;
    // One purchase from press to end. The defaults describe an order created once and a store that
    // sells, so a row names just what differs. Rows use designated initialisers, which have to
    // follow the order of the fields here; a field moved or added in between can stop them from
    // compiling.
    struct Row {
        const char* name;
        // Inputs: the answers of the server's create and submit calls in turn (none: never answered),
        // the store's answer (none: it never answers) and the answer to the retries' submits.
        Answers create = {};
        std::optional<PlatformPurchaseResult> storeAnswer = Bought();
        // An empty list is not silence: the call then gets the default answer of its path. Only an
        // entry without a value leaves a call unanswered, as in the row "submit: never answered".
        Answers submit = {};
        // The answer to the flow's query of its order after a submit that was not paid (none: the
        // order is not paid).
        std::optional<NetworkResponse> query = std::nullopt;
        // Set as the default of the submit path, so it answers whatever comes after the queued
        // answers are used up.
        NetworkResponse retries = NotPaid();
        // Also scripts one refused silent sign-in, so the attempt made by the purchase fails. That
        // attempt is why the row expects one sign-in and no create.
        bool signedOut = false;  // no session, and no sign-in possible
        bool renewalFails = false;
        bool noBilling = false;
        bool storeNotReady = false;
        bool tokenless = false;  // the store's success carries no token
        // When the flow has ended: the tip ("" for none), the calls the flow sent, the sign-ins made,
        // the grants and the cache.
        std::string tip = "";
        // Counts of this purchase alone; the loop subtracts what earlier rows and the start-up had
        // already added.
        int creates = 1, submits = 0, signIns = 0, grants = 0;
        CacheSize cache = {};
        // When the retries are over, counting their submits (-1 / none: as when the flow ended).
        int submitsAfterRetries = -1, grantsAfterRetries = -1;
        // Has no value when the retries are not expected to change the cache; a paid retry gives
        // CacheSize{}, the empty cache.
        std::optional<CacheSize> cacheAfterRetries = std::nullopt;
    };
    // The cache keeps the order alone while no usable token came back, and both halves once there
    // was a token to submit.
    const CacheSize orderOnly{1, 0}, both{1, 1};
    // Take "submit: server error, the retry is paid": the flow submits once, gets a 500, shows the
    // recovery tip and ends with {1, 1} cached. The first retry is paid, which makes 2 submits, 1
    // grant and an empty cache. Where the retries stay unpaid, the total is 4: the flow's own
    // submit and three more. Failures before the store opens leave no order in the cache, while a
    // cancelled or failed store purchase leaves {1, 0}.
    const Row rows[] = {
        {.name = "not signed in", .signedOut = true, .tip = StartFailedTip(), .creates = 0, .signIns = 1},
        {.name = "no billing bridge", .noBilling = true, .tip = StartFailedTip(), .creates = 0},
        {.name = "create: connection lost", .create = {Lost()}, .tip = StartFailedTip()},
        {.name = "create: server error", .create = {ServerError()}, .tip = StartFailedTip()},
        {.name = "create: unknown product",
         .create = {BusinessError("Unknown product.")},
         .tip = StartFailedTip()},
        {.name = "create: no order number", .create = {Created("")}, .tip = StartFailedTip()},
        {.name = "create: 401, renewed",
         .create = {Unauthorised(), Created("R-2")},
         .submit = {Paid()},
         .creates = 2,
         .submits = 1,
         .signIns = 1,
         .grants = 1},
        {.name = "create: 401, renewal fails",
         .create = {Unauthorised()},
         .renewalFails = true,
         .tip = StartFailedTip(),
         .signIns = 1},
        {.name = "create: 401 twice",
         .create = {Unauthorised(), Unauthorised()},
         .tip = StartFailedTip(),
         .creates = 2,
         .signIns = 1},
        {.name = "store: cancelled",
         .storeAnswer = StoreCancelled(),
         .tip = CanceledTip(),
         .cache = orderOnly},
        {.name = "store: error 7",
         .storeAnswer = StoreFailed("Billing response 7: the item is already owned."),
         .tip = StartFailedTip(),
         .cache = orderOnly},
        {.name = "store: product unknown to it",
         .storeAnswer = StoreFailed("Product com.tessivane.gp99 was not found."),
         .tip = StartFailedTip(),
         .cache = orderOnly},
        {.name = "store: success without a token",
         .tokenless = true,
         .tip = StartFailedTip(),
         .cache = orderOnly},
        {.name = "store: not preloaded, paid",
         .submit = {Paid()},
         .storeNotReady = true,
         .submits = 1,
         .grants = 1},
        {.name = "store: pending, submit pending",
         .storeAnswer = Bought("PENDING"),
         .submit = {NotPaid()},
         .tip = RecoveryTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 4},
        {.name = "submit: paid", .submit = {Paid()}, .submits = 1, .grants = 1},
        {.name = "submit: PAID in capitals", .submit = {Submitted("PAID")}, .submits = 1, .grants = 1},
        {.name = "submit: verification failed",
         .submit = {BusinessError("Purchase verification failed.")},
         .tip = RecoveryTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 4},
        {.name = "submit: server error, the retry is paid",
         .submit = {ServerError()},
         .retries = Paid(),
         .tip = RecoveryTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 2,
         .grantsAfterRetries = 1,
         .cacheAfterRetries = CacheSize{}},
        {.name = "submit: answer lost, the retry is paid",
         .submit = {Lost()},
         .retries = Paid(),
         .tip = RecoveryTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 2,
         .grantsAfterRetries = 1,
         .cacheAfterRetries = CacheSize{}},
        // The server answers "paid" once: an answer lost on the way is learnt from the order.
        {.name = "submit: answer lost, the order is paid",
         .submit = {Lost()},
         .query = Paid(),
         .submits = 1,
         .grants = 1},
        {.name = "submit: already paid, the order is paid",
         .submit = {Submitted("already_paid")},
         .query = Paid(),
         .submits = 1,
         .grants = 1},
        {.name = "submit: never answered",
         .submit = {std::nullopt},
         .tip = RecoveryTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 4},
        {.name = "submit: paid, the reward grants nothing",
         .submit = {Submitted("paid", "{}")},
         .tip = RewardTip,
         .submits = 1,
         .cache = both,
         .submitsAfterRetries = 4},
        {.name = "submit: 401, renewed, paid",
         .submit = {Unauthorised(), Paid()},
         .submits = 2,
         .signIns = 1,
         .grants = 1},
        // The session is gone after these: the retries wait for its account and send nothing.
        {.name = "submit: 401, renewal fails",
         .submit = {Unauthorised()},
         .retries = Paid(),
         .renewalFails = true,
         .tip = RecoveryTip,
         .submits = 1,
         .signIns = 1,
         .cache = both},
        {.name = "submit: 401 twice",
         .submit = {Unauthorised(), Unauthorised()},
         .retries = Paid(),
         .tip = RecoveryTip,
         .submits = 2,
         .signIns = 1,
         .cache = both},
    };
    // Makes order numbers and tokens differ from row to row. A token used twice would be found in
    // the ledger and grant nothing.
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ++row;
        // Cleared before the start, because start-up recovery would otherwise submit what the last
        // row left behind and spoil the counts.
        Prefs().remove(CachedOrderStore::CacheKey);
        Prefs().remove(GrantedPurchaseLedger::Key);
        withBilling = !r.noBilling;
        // A refusal left over from an earlier row would make this row's start-up fail instead of
        // its purchase.
        login.silent.clear();
        ASSERT_TRUE(StartUp());
        // Drops answers an earlier row queued but never used. It has to come before the queueing
        // below, which fills the routes for this row.
        network.routes.clear();
        network.defaults[CreatePath] = Created("A-" + std::to_string(row));
        network.defaults[SubmitPath] = r.retries;
        for (const auto& a : r.create)
            network.Queue(CreatePath, a);
        for (const auto& a : r.submit)
            network.Queue(SubmitPath, a);
        if (r.query)
            network.Queue(QueryPath, *r.query);
        // Set after the start, so the flow has started normally and meets the unready store when
        // it buys.
        store->ready = !r.storeNotReady;
        store->script = r.storeAnswer;
        // Without this a tokenless row would be answered with the token of the row before it.
        store->token.clear();
        if (!r.tokenless)
            NextToken("purchase-token-" + std::to_string(row) + "-9f8e7d6c5b4a39281706");
        // The session is removed after a successful start and saved as removed, so the purchase
        // begins without one and cannot read the old one back from storage.
        if (r.signedOut) {
            Flow()->Session()->Clear();
            Flow()->Session()->Save();
        }
        // Queued after StartUp, whose own sign-in would have used it up.
        if (r.signedOut || r.renewalFails)
            login.silent.push_back(ScriptedLogin::NoCredential());
        // The fakes count over all rows, so each row is measured as a difference from here.
        const int createsBefore = network.Count(CreatePath), submitsBefore = network.Count(SubmitPath);
        const int signInsBefore = login.silentCalls;
        const std::size_t grantsBefore = rewards->granted.size(), celebratedBefore = celebrated.size();

        // Starts after the start-up, so the tips and submit lines counted below belong to this
        // purchase.
        engine::log::LogCapture log;
        Flow()->Purchases().StartPurchase(&definition);
        // Holds even for rows that end before any request is sent: StartPurchase returns with the
        // flow running, and the end comes in a later frame.
        EXPECT_TRUE(Flow()->Purchases().IsRunning());
        EXPECT_NE(PaymentWaitingOverlay::instance(), nullptr) << "the overlay is up while the purchase runs";
        // Sixty seconds leave room for the row whose submit gets no answer, where the flow has to
        // wait until it gives up.
        ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }, 60.0));
        EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr) << "the overlay is gone when the flow ends";

        const auto tips = Tips(log);
        EXPECT_EQ(tips.empty() ? std::string() : tips.back(), r.tip);
        // The line above compares the last tip only, so this one makes sure that no other came
        // before it.
        EXPECT_LE(tips.size(), 1u);
        EXPECT_EQ(network.Count(CreatePath) - createsBefore, r.creates);
        EXPECT_EQ(Count(log, "GoogleSdkBootstrapFlow: submitting recharge purchase."), r.submits)
            << "the flow's own submits (a retry's first attempt starts as the flow ends)";
        EXPECT_EQ(login.silentCalls - signInsBefore, r.signIns);
        EXPECT_EQ(rewards->granted.size() - grantsBefore, static_cast<std::size_t>(r.grants));
        EXPECT_EQ(celebrated.size() - celebratedBefore, static_cast<std::size_t>(r.grants))
            << "each grant of the flow is celebrated";
        EXPECT_EQ(SizeOf(Cache()), r.cache);
        // Checked in both directions: the warning appears for the unready store and for no other
        // row. That row still ends in a grant, so the warning does not stop the purchase.
        EXPECT_EQ(log.contains(engine::log::Level::Warning, "billing is not preloaded yet"), r.storeNotReady);
        // The guard also protects the index: without a created order there is no first entry to
        // compare.
        if (r.cache.created > 0) {
            EXPECT_EQ(store->accountTags.back(), Cache().createdOrders[0].orderNo)
                << "the store purchase carries the server's order number";
        }

        // One extra second for each attempt leaves time for its request and answer on top of the
        // delay, so all the retries are over by the checks below.
        sw.seconds(OrderRecoveryService::RetryAttempts * (OrderRecoveryService::RetryDelaySeconds + 1.0));
        EXPECT_EQ(network.Count(SubmitPath) - submitsBefore,
                  r.submitsAfterRetries < 0 ? r.submits : r.submitsAfterRetries);
        const std::size_t granted = rewards->granted.size() - grantsBefore;
        EXPECT_EQ(granted,
                  static_cast<std::size_t>(r.grantsAfterRetries < 0 ? r.grants : r.grantsAfterRetries));
        // Rows without a value of their own must still have the cache they had when the flow
        // ended: the retries neither lose a purchase nor add one.
        EXPECT_EQ(SizeOf(Cache()), r.cacheAfterRetries.value_or(r.cache));
        const GrantedPurchaseLedger ledger = Ledger();
        // The ledger was emptied at the start of the row, so its size is the number of grants of
        // this row alone.
        EXPECT_EQ(ledger.orderNos.size(), granted) << "the ledger records each grant";
        EXPECT_EQ(ledger.tokenHashes.size(), granted);
        if (granted > 0) {
            // The ledger holds a hash of the token, so the raw token is hashed in the same way
            // before comparing.
            EXPECT_EQ(ledger.tokenHashes.back(), OrderRecoveryService::HashToken(store->token));
            // The account tag is the order number the purchase was launched with. In the row
            // renewed after a 401 that is R-2, the number from the second create, and the grant
            // has to be recorded under it.
            EXPECT_EQ(ledger.orderNos.back(), store->accountTags.back());
            EXPECT_EQ(rewards->granted.back().Amount(1), 150);
        }
        EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
    }
}

// --- Around the table

TEST_F(FlowPurchaseTest, AnEmptyProductIdEndsBeforeTheOverlayAndSendsNothing) {
    ASSERT_TRUE(StartUp());
    RechargeProductDefinition nameless = definition;
    // Present but empty; the null definition further down covers the other way of naming no
    // product.
    nameless.ProductId = std::string();
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&nameless);
    Flow()->Purchases().StartPurchase(nullptr);
    EXPECT_FALSE(Flow()->Purchases().IsRunning());
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
    // A request put off to a later frame would be sent here, before the counts are checked.
    sw.frames(3);
    EXPECT_TRUE(Tips(log).empty());
    EXPECT_EQ(network.Count(CreatePath), 0);
    EXPECT_TRUE(store->accountTags.empty());
}

TEST_F(FlowPurchaseTest, ASecondPressWhileAPurchaseRunsIsRefusedAndChangesNothing) {
    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-1");
    network.defaults[SubmitPath] = Paid();
    NextToken("purchase-token-second-press-41c7e2d9a0b8");
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);  // the store holds the sheet open
    // No script is set, so the store keeps the callback. The second press then comes at the point
    // where the order exists and the first purchase still waits for the store.
    ASSERT_TRUE(StepUntil([&] { return store->held != nullptr; }));
    Flow()->Purchases().StartPurchase(&definition);
    EXPECT_TRUE(log.contains(
        engine::log::Level::Warning,
        "purchase ignored because another flow is already running. productId=" + std::string(Gp99)));
    sw.frames(5);
    EXPECT_EQ(network.Count(CreatePath), 1);
    EXPECT_EQ(store->accountTags.size(), 1u);
    EXPECT_NE(PaymentWaitingOverlay::instance(), nullptr);

    // The refused press must not have disturbed the first purchase, which still ends in one grant,
    // one celebration and an empty cache.
    store->Answer(Bought());
    ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }));
    EXPECT_EQ(rewards->granted.size(), 1u);
    EXPECT_EQ(celebrated, std::vector<std::string>{Gp99});
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
}

TEST_F(FlowPurchaseTest, AFlowDestroyedWhileTheSheetIsUpTakesTheOverlayWithIt) {
    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-1");
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return store->held != nullptr; }));
    ASSERT_NE(PaymentWaitingOverlay::instance(), nullptr);
    // Destroyed with the store's answer outstanding, so the normal end of the purchase never runs
    // and the overlay has to go with the flow.
    sw->destroy(&Flow()->object());
    sw.frame();
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr) << "the player is never left behind the overlay";
    // Read straight from the preferences, because Cache() would create a new flow through Flow().
    // The size is {1, 0} since the store had not given a token yet.
    EXPECT_EQ(SizeOf(PreferencesJsonStore::Load<CachedOrderStore>(Prefs(), CachedOrderStore::CacheKey)),
              (CacheSize{1, 0}))
        << "the created order stays for the next start's recovery";
}

TEST_F(FlowPurchaseTest, AStoreAnswerAfterTheWaitEndedIsCachedSubmittedAndGrantedOnceWithoutACelebration) {
    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-1");
    network.defaults[SubmitPath] = Paid();
    NextToken("purchase-token-late-answer-8d2f61e0c3a7");
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return store->held != nullptr; }));
    // One second short of the bound and then two more, so the flow must end between the two
    // checks: still running at the bound minus 1, ended at the bound plus 1.
    sw.seconds(PurchaseFlow::AnswerWaitSeconds - 1.0);
    EXPECT_TRUE(Flow()->Purchases().IsRunning()) << "the wait has its bound, not less";
    sw.seconds(2.0);
    EXPECT_FALSE(Flow()->Purchases().IsRunning());
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
    EXPECT_EQ(Tips(log), std::vector<std::string>{RecoveryTip});
    // No token has arrived, so just the order is kept and there is nothing to submit.
    EXPECT_EQ(SizeOf(Cache()), (CacheSize{1, 0}));
    EXPECT_EQ(network.Count(SubmitPath), 0);

    // The store still holds the callback of the purchase that was given up. The answer has to find
    // its way to the cached order without the flow that waited for it.
    store->Answer(Bought());
    sw.seconds(3.0);
    EXPECT_EQ(network.Count(SubmitPath), 1);
    EXPECT_EQ(rewards->granted.size(), 1u);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_TRUE(celebrated.empty()) << "no celebration for a purchase the flow no longer shows";
    EXPECT_EQ(Ledger().orderNos, std::vector<std::string>{"A-1"});
}

TEST_F(FlowPurchaseTest, APaidAnswerForAPurchaseTheLedgerKnowsGrantsNothingAndClearsTheCache) {
    ASSERT_TRUE(StartUp());
    NextToken("purchase-token-already-granted-5b9e0a7c");
    RewardGrantData earlier;
    earlier.AddItem(1, 150);
    // Granted ahead under the order number A-0 but with the token the store is about to return.
    // The purchase below gets the number A-1, so the token is all the two have in common and is
    // what the ledger must recognise.
    ASSERT_EQ(Flow()->Purchases().OrderRecovery()->GrantPaidPurchase(earlier, store->token, "A-0"),
              OrderRecoveryService::GrantOutcome::Granted);
    network.defaults[CreatePath] = Created("A-1");
    network.defaults[SubmitPath] = Paid();
    store->script = Bought();
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }));
    EXPECT_EQ(rewards->granted.size(), 1u) << "only the earlier grant";
    EXPECT_TRUE(celebrated.empty());
    EXPECT_TRUE(Tips(log).empty());
    // Cleared although nothing was granted: a purchase the ledger already knows is settled, and
    // keeping it would have recovery submit it again.
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
}

TEST_F(FlowPurchaseTest, ASecond401OnSubmitKeepsThePurchaseForTheNextStartWhichGrantsItOnce) {
    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-1");
    network.defaults[SubmitPath] = Paid();
    // Queued answers come before the path's default, so the first two submits are refused and the
    // third, whenever it is made, is paid.
    network.Queue(SubmitPath, Unauthorised());
    network.Queue(SubmitPath, Unauthorised());
    NextToken("purchase-token-second-401-e61b2c94d07f");
    store->script = Bought();
    const int signInsBefore = login.silentCalls;
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }));
    // Time in which a background retry could submit. The count stays at 2, because after the
    // second refusal there is no session to send with.
    sw.seconds(5.0);
    EXPECT_EQ(login.silentCalls - signInsBefore, 1) << "one renewal, not a second";
    EXPECT_EQ(Count(log, "submit recharge purchase hit 401"), 1);
    EXPECT_EQ(network.Count(SubmitPath), 2);
    EXPECT_EQ(Tips(log), std::vector<std::string>{RecoveryTip});
    EXPECT_TRUE(rewards->granted.empty());
    EXPECT_EQ(SizeOf(Cache()), (CacheSize{1, 1}));

    // The restart signs in afresh and recovery submits the cached purchase. This is the third
    // submit and the first to get the paid default.
    ASSERT_TRUE(StartUp());
    sw.seconds(5.0);
    EXPECT_EQ(network.Count(SubmitPath), 3);
    EXPECT_EQ(rewards->granted.size(), 1u);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    // One more restart, to show that the settled purchase is not granted again.
    ASSERT_TRUE(StartUp());
    sw.seconds(5.0);
    EXPECT_EQ(rewards->granted.size(), 1u);
}

TEST_F(FlowPurchaseTest, APurchaseLeftByAServerThatWentDownIsGrantedOnResumeWithoutARestart) {
    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-2");
    network.defaults[SubmitPath] = RoutedNetworkClient::Reply(503, "down");
    // The query has to fail as well: the flow asks for its order after a failed submit, and a
    // server that is down answers neither.
    network.defaults[QueryPath] = RoutedNetworkClient::Reply(503, "down");
    NextToken("purchase-token-server-down-4c7e91a0b2d3");
    store->script = Bought();
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }));
    sw.seconds(5.0);
    EXPECT_EQ(Tips(log), std::vector<std::string>{RecoveryTip});
    EXPECT_TRUE(rewards->granted.empty());
    ASSERT_TRUE(Flow()->Purchases().OrderRecovery()->IsRetryingInBackground()) << "the game keeps trying";

    // The server is back; the player switches away and returns: granted at once, once.
    network.defaults[SubmitPath] = Paid();
    // Retries may already have run during the five seconds above, so the resume is measured
    // against this count and not against a fixed number.
    const int submits = network.Count(SubmitPath);
    sw->applicationPause(true);
    sw->applicationPause(false);
    // The query path still answers 503, so the grant can only come from the one submit that the
    // resume sets off.
    sw.seconds(2.0);
    EXPECT_EQ(network.Count(SubmitPath), submits + 1);
    EXPECT_EQ(rewards->granted.size(), 1u);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_FALSE(Flow()->Purchases().OrderRecovery()->IsRetryingInBackground());
    sw->applicationPause(true);
    sw->applicationPause(false);
    // As long as the longest pause between two retries, so one that was still scheduled would be
    // sent in this time.
    sw.seconds(OrderRecoveryService::RetryBackoffMaxSeconds);
    EXPECT_EQ(network.Count(SubmitPath), submits + 1) << "nothing is left to try";
    EXPECT_EQ(rewards->granted.size(), 1u);
}

// --- Prices and tokens in the log

TEST_F(FlowPurchaseTest, ThePriceIsTheStoresOrTheFallbackWhenItHasNone) {
    // An entry for one product only; the unlisted one has no price and makes the store return an
    // empty text.
    store->prices[Gp99] = "US$0.99";
    ASSERT_TRUE(StartUp());
    RechargeProductDefinition unknown = definition;
    unknown.ProductId = "com.tessivane.unlisted";
    RechargeProductDefinition nameless = definition;
    nameless.ProductId = std::string();
    struct Case {
        const char* what;
        const RechargeProductDefinition* definition;
        // The flow answers with an empty text where it has no price, and the runtime puts the
        // caller's fallback in its place. The two columns keep these steps apart.
        std::string flow, runtime;
    } cases[] = {
        {"known to the store", &definition, "US$0.99", "US$0.99"},
        {"unknown to the store", &unknown, "", "$0.99"},
        {"no product id", &nameless, "", "$0.99"},
        {"no definition", nullptr, "", "$0.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flow()->Purchases().GetLocalizedPrice(c.definition), c.flow);
        EXPECT_EQ(GoogleSdkRuntime::GetLocalizedPrice(c.definition, "$0.99"), c.runtime);
    }

    // The store still has its price of US$0.99, but the flow started next gets no bridge to ask,
    // so the empty answer comes from the missing bridge.
    withBilling = false;
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(Flow()->Purchases().GetLocalizedPrice(&definition), "") << "no billing bridge";
    EXPECT_EQ(GoogleSdkRuntime::GetLocalizedPrice(&definition, "$0.99"), "$0.99");
}

TEST_F(FlowPurchaseTest, APurchaseLogsItsTokenOnlyByFingerprint) {
    // Used with regex_match, which has to cover the whole text: nothing of the token itself may
    // stand before or after the twelve hex digits.
    const std::regex fingerprint("sha256:[0-9a-f]{12}");
    // Tokens of 16 and 40 characters; the form of the fingerprint must not depend on the length.
    for (const std::string& token :
         {std::string(16, 'q'), std::string("0123456789abcdef0123456789abcdef01234567")})
        EXPECT_TRUE(std::regex_match(PurchaseFlow::GetTokenPrefix(token), fingerprint)) << token.size();
    // An empty token gets a marker of its own, so a log line shows that it was missing instead of
    // showing a hash of nothing.
    EXPECT_EQ(PurchaseFlow::GetTokenPrefix(""), "<empty>");

    ASSERT_TRUE(StartUp());
    network.defaults[CreatePath] = Created("A-1");
    network.defaults[SubmitPath] = Paid();
    NextToken("tok3n-5e1f0a9c8b7d6e5f4a3b2c1d0e9f8a7b6c5d");
    store->script = Bought();
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(StepUntil([&] { return !Flow()->Purchases().IsRunning(); }));
    // The purchase must have gone all the way to the grant, or the search below would pass on a
    // log that lacks the later steps.
    ASSERT_EQ(rewards->granted.size(), 1u);
    const std::string shown = PurchaseFlow::GetTokenPrefix(store->token);
    EXPECT_TRUE(log.contains("purchaseToken=" + shown));
    // Looks for the whole raw token in every captured line, so a message added to any step of the
    // purchase is covered too.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.text.find(store->token), std::string::npos) << line.text;
}

}  // namespace
}  // namespace online
