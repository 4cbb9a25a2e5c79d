// End to end: purchases through the start-up flow, the billing bridge over the real JVM and the
// desktop billing library, the development store and a throwaway game server on loopback. A
// transport in front of the real one can lose an answer, take the server down at a chosen request or
// send a submit under a session the server does not know.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "java/support/StandInFixture.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/application/purchase/PaymentWaitingOverlay.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/billing/BillingCallbackDispatcher.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/OrderRecoveryService.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/JwtSession.h"
#include "online/server/LegalRecords.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/support/PreferencesJsonStore.h"
#include "online/ui/ConfigCtrl.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

using engine::java::callStatic;

// The same value goes to the development services, the game server and the client's config, so the
// three agree on the audience of a sign-in. Change it here only.
constexpr const char* WebClient = "quillory-purchase-web-client";
// Sent to the game server at its start and to the client in its config, together with the secret
// below. The pending test also signs its approval request with the pair, so both sides must keep
// using the same two constants.
constexpr const char* AppId = "quillory-purchase";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "purchase-e2e-secret-93be0c4d7a16";
// The balance lives in the preferences under this key, and so outlasts the start-up flow. Most
// tests compare it with plain 0 and 150 and thus rely on starting without a stored balance.
constexpr const char* CoinsKey = "e2e_coins";
constexpr const char* Gp99 = "com.tessivane.gp99";

// The player record as the game keeps it: every grant is saved and flushed at once.
class CoinAdapter final : public IGameRewardAdapter {
  public:
    // Takes coins from item 1 only, and refuses a grant that has no positive amount of it, leaving
    // the balance as it was. It does not look for repeats: a purchase granted twice shows up as
    // 300 instead of 150, which is what the balance checks in the tests depend on.
    bool ApplyReward(const RewardGrantData& data) override {
        const int coins = data.Amount(1);
        if (coins <= 0)
            return false;
        auto& prefs = engine::World::current()->services().get<engine::Preferences>();
        prefs.set(CoinsKey, std::to_string(Coins() + coins));
        prefs.flush();
        return true;
    }
    // A missing key reads as "0". Anything else under the key must be a number, since std::stoi
    // throws on other text.
    static int Coins() {
        auto& prefs = engine::World::current()->services().get<engine::Preferences>();
        return std::stoi(prefs.getString(CoinsKey, "0"));
    }
};

// Base coins by product (150 for the $0.99 bag), merged with the server's reward.
class BaseCoinsResolver final : public IPurchaseRewardResolver {
  public:
    explicit BaseCoinsResolver(const RewardService& rewards) : rewards_(rewards) {}
    // Puts item 1 with 150 in the bag for Gp99, then adds the items read from the server's answer.
    // The tests expect a balance of exactly 150, so the server's part must bring no further item 1
    // for this product. With nothing from either source the result is nullopt, not an empty
    // reward.
    std::optional<RewardGrantData> BuildMergedReward(const RechargeProductDefinition* definition,
                                                     const nlohmann::json* server) const override {
        RewardGrantData bag;
        if (definition && definition->ProductIdOrEmpty() == Gp99)
            bag.AddItem(1, 150);
        if (auto extra = rewards_.BuildRewardData(server))
            for (const auto& [id, amount] : extra->ItemCounts)
                bag.AddItem(id, amount);
        return bag.HasAnyReward() ? std::optional<RewardGrantData>(bag) : std::nullopt;
    }

  private:
    // Not owned: the reward service must outlive this resolver.
    const RewardService& rewards_;
};

// The real transport, with a hook that sees every request first and may stand in for its answer.
class HookedTransport final : public INetworkClient {
  public:
    // Returns true when it took the request (then `answer` is what the caller gets).
    using Hook = std::function<bool(const NetworkRequest&, NetworkResponse& answer)>;

    // The order matters. A request is recorded before anything can divert it, so the counts are of
    // attempts, whether or not they were answered. Then the session may be spoilt, then the hook
    // may take the request, then its answer may be marked as lost, and otherwise it goes out
    // unchanged.
    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override {
        const std::string path = request.Url.substr(request.Url.find("/api/"));
        sent.push_back({path, engine::World::current()->time().time});
        if (path == "/api/v1/recharge/submit" && revokeSessionOfSubmits > 0) {
            // The session was revoked on the server just before this submit: the server answers 401.
            --revokeSessionOfSubmits;
            // Only the outgoing copy of the header changes. The client's own session keeps its
            // token, so the client learns of the trouble from the server's answer alone.
            for (auto& [name, value] : request.Headers)
                if (name == "Authorization")
                    value = std::string("Bearer ") + RevokedToken;
        }
        NetworkResponse answer;
        // The hook sees the request after any change to its header. When it returns false,
        // whatever it wrote to the answer is ignored and the request goes on.
        if (hook && hook(request, answer))
            return Answer(answer, std::move(callback));
        // An empty dropAnswerOf matches nothing, because a recorded path begins with "/api/". The
        // query string is cut off before comparing.
        if (dropAnswerOf == path.substr(0, path.find('?'))) {
            // Cleared before sending, so one setting loses one answer and a repeat to the same
            // path gets its own.
            dropAnswerOf.clear();
            // The server does its work; the answer is lost on the way back.
            return inner.Send(std::move(request), [callback](const NetworkResponse&) {
                // The callback still runs, once the real request is over. The caller therefore
                // sees a failed request after the server has finished its work, not a request that
                // hangs.
                NetworkResponse lost;
                lost.ErrorMessage = "Connection reset by peer.";
                callback(lost);
            });
        }
        return inner.Send(std::move(request), std::move(callback));
    }
    // Requests to `path` (its query string aside).
    int Count(const std::string& path) const {
        // Without a '?' find gives npos and substr keeps the whole path, so both
        // "/api/v1/recharge/query" and the same path with "?a=1" behind it count for
        // "/api/v1/recharge/query".
        int n = 0;
        for (const auto& s : sent)
            n += s.path.substr(0, s.path.find('?')) == path;
        return n;
    }
    // Compares the whole recorded path, unlike Count, so a request with a query string is found
    // only if the query is given too. The times are game time at sending, in sending order.
    std::vector<double> TimesOf(const std::string& path) const {
        std::vector<double> out;
        for (const auto& s : sent)
            if (s.path == path)
                out.push_back(s.time);
        return out;
    }

    struct Sent {
        std::string path;
        double time;
    };
    // Grows for as long as this transport lives and is not reset between purchases. The sign-in
    // made by SetUp is in it as well, which is why tests on renewal compare sign-in counts before
    // and after.
    std::vector<Sent> sent;
    Hook hook;
    std::string dropAnswerOf;
    // How many submits still go out under a session the server has revoked.
    int revokeSessionOfSubmits = 0;
    static constexpr const char* RevokedToken = "revoked-session-token-7c41d9";

  private:
    // Waits a frame so that the callback does not run inside Send, much as with a real answer.
    // Both parameters are taken by value because the routine goes on after Send has returned and
    // its local answer is gone.
    static engine::Routine Answer(NetworkResponse answer, NetworkCallback callback) {
        co_await engine::NextFrame{};
        callback(answer);
    }
    HttpNetworkClient inner;
};

constexpr const char* Submit = "/api/v1/recharge/submit";
constexpr const char* Create = "/api/v1/recharge/create";
constexpr const char* SignIn = "/api/v1/auth/google";

// Gives each test its own folder, development services, game server and a signed-in account. The
// preferences stay in place while the flow is destroyed and made anew, so a second StartUp within
// a test acts as a restart of the app with its cached orders and coins.
class PurchaseEndToEndTest : public engine::java::testing::StandInFixture {
  protected:
    // The steps depend on each other: the game server needs the address of the development
    // services, the config needs the server's address, and the imports must be in place before
    // StartUp builds the flow from them.
    void SetUp() override {
        StandInFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        engine::testing::recordSecretUsed(AppSecret);
        BillingCallbackDispatcher::Drain();
        // A writable array, since mkdtemp replaces the six X in place.
        char pattern[] = "/tmp/quillory-purchase-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        devUrl = engine::java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        ASSERT_TRUE(callStatic("com.quillory.desktop.DevServices", "setBaseUrl", devUrl).ok());
        // Port 0 lets the system pick a free port; StartServer then puts the real one into
        // serverUrl, which the config below reads.
        ASSERT_TRUE(StartServer("127.0.0.1:0"));

        OnlineImports overrides;
        GoogleSdkLocalConfig config;
        config.gameServerBaseUrl = serverUrl;
        config.appId = AppId;
        config.appSecret = AppSecret;
        config.googleWebClientId = WebClient;
        config.timeoutSeconds = 5;
        overrides.config = config;
        overrides.networkClient = [this](const GoogleSdkLocalConfig&) {
            auto t = std::make_unique<HookedTransport>();
            // Taken before ownership passes to the caller, so the test can still reach the hook
            // and the counts.
            transport = t.get();
            return t;
        };
        testing::SetServices(world.world(), std::move(overrides));
        OnlineImports adapters;
        // This and the other callbacks that capture the fixture use its members, so they must not
        // be called after the fixture is gone. TearDown destroys the flow first.
        adapters.signInScreen = [this](bool) -> IInteractiveSignInScreen* { return &screen; };
        adapters.rewardAdapter = [] { return std::make_shared<CoinAdapter>(); };
        adapters.purchaseRewardResolver = [](const RewardService& r) {
            return std::make_shared<BaseCoinsResolver>(r);
        };
        adapters.purchaseGranted = [this](const RechargeProductDefinition& d) {
            celebrated.push_back(d.ProductIdOrEmpty());
        };
        testing::SetAdapters(world.world(), std::move(adapters));
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "signIn", "dev-alice").ok());
        ASSERT_TRUE(StartUp());
        // Kept as a member because StartPurchase is given its address and the purchase runs over
        // many frames.
        definition = Definition(Gp99);
        ASSERT_TRUE(definition.Enabled) << "the shipped catalogue offers " << Gp99;
    }
    void TearDown() override {
        // Runs even when SetUp failed half way, hence the checks for null. The flow, the bridge
        // and the overlay go first, and the frame after them lets the destruction take effect
        // while both servers still run.
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            world->destroy(&flow->object());
        if (auto* b = GoogleIdSignInBridge::instance())
            b->object().destroy();
        PaymentWaitingOverlay::Hide();
        world.frame();
        BillingCallbackDispatcher::Drain();
        server.stop();
        devservices.stop();
        // Removed only after both processes have stopped, as both were given this folder. It is
        // empty if SetUp ended before making it.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        StandInFixture::TearDown();
    }

    // Returns a copy, or a default definition when the catalogue lacks the product; SetUp checks
    // Enabled on the result.
    static RechargeProductDefinition Definition(const char* productId) {
        for (const auto& d : RechargeProductCatalog::Instance().AllProducts())
            if (d.ProductIdOrEmpty() == productId)
                return d;
        return {};
    }

    // Also used to bring a stopped server back. The same folder and credentials are passed again,
    // and a listen address with the old port keeps the client's configured base URL valid. Returns
    // false when no port was obtained.
    bool StartServer(const std::string& listen) {
        serverPort = engine::java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret,
                                                            WebClient, listen);
        serverUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        return serverPort > 0;
    }

    GoogleSdkBootstrapFlow* Flow() { return GoogleSdkBootstrapFlow::EnsureInstance(); }

    // A start of the app: the start-up flow through sign-in, billing and recovery.
    bool StartUp() {
        // The frame after destroy lets the old flow go before Flow() asks for an instance, so that
        // what follows runs on a new one.
        if (auto* flow = GoogleSdkBootstrapFlow::Instance()) {
            world->destroy(&flow->object());
            world.frame();
        }
        bool completed = false;
        Flow()->BeginBootstrap([&completed] { completed = true; });
        const bool ok = frameUntil([&] {
            // Nobody else presses the sign-in button, so the screen is served on each poll.
            screen.TickAndPressIfWaiting();
            return completed;
        });
        // Each sign-in may bring a new token, so it is recorded here and again after a renewal in
        // the tests.
        if (ok && Flow()->Session())
            engine::testing::recordSecretUsed(Flow()->Session()->Token);
        // Completion alone is not success: the flow can also finish without online features.
        return ok && Flow()->CanUseOnlineFeatures();
    }

    // Presses buy and runs frames until the flow is over; what the player was told.
    std::vector<std::string> Buy(const std::function<void()>& whileRunning = nullptr) {
        // Opened before the purchase starts so that no message is missed. A test may hold a
        // capture of its own around this one.
        engine::log::LogCapture log;
        Flow()->Purchases().StartPurchase(&definition);
        EXPECT_TRUE(Flow()->Purchases().IsRunning());
        EXPECT_NE(PaymentWaitingOverlay::instance(), nullptr) << "the overlay shows while the purchase runs";
        EXPECT_TRUE(frameUntil([&] {
            // Called on each poll until the flow ends, so it must bear being called many times,
            // also while the sheet is not showing.
            if (whileRunning)
                whileRunning();
            return !Flow()->Purchases().IsRunning();
        })) << "the purchase flow never ended";
        EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr) << "the overlay is gone when the flow ends";
        std::vector<std::string> tips;
        // The prefix is 13 characters long: "OnlineToast: Payment canceled." gives "Payment
        // canceled."
        for (const auto& line : log.lines())
            if (line.text.rfind("OnlineToast: ", 0) == 0)
                tips.push_back(line.text.substr(13));
        return tips;
    }

    // Loads from the preferences on each call, so the checks see what has been saved and not what
    // the flow holds in memory. A result equal to CachedOrderStore{} means nothing is left to
    // recover.
    CachedOrderStore Cache() {
        return PreferencesJsonStore::Load<CachedOrderStore>(world->services().get<engine::Preferences>(),
                                                            CachedOrderStore::CacheKey);
    }
    // Sets the store's answer in advance. Tests that skip this get the sheet and must press its
    // button. The ASSERT ends only this helper, not the calling test.
    void Script(const char* outcome) {
        ASSERT_TRUE(callStatic("com.quillory.desktop.DesktopScript", "purchase", outcome).ok());
    }
    // Lets the retry sequences and answers still under way finish.
    void Settle(double seconds = 5.0) {
        // The cast drops a partial frame: 5.0 s at 0.25 s a frame makes 20 rounds. The default
        // leaves room for the retries, which wait 1.0 s twice.
        const int frames = static_cast<int>(seconds / world.frameTime());
        for (int i = 0; i < frames; ++i)
            frameUntil([] { return true; });
    }

    std::filesystem::path folder;
    engine::java::testing::ChildProcess devservices;
    engine::java::testing::ChildProcess server;
    std::string devUrl, serverUrl;
    int serverPort = 0;
    testing::FakeSignInScreen screen;
    HookedTransport* transport = nullptr;
    std::vector<std::string> celebrated;
    RechargeProductDefinition definition;
};

TEST_F(PurchaseEndToEndTest, ApprovedThroughTheSheetIsGrantedOnceAndSurvivesARestart) {
    const int before = CoinAdapter::Coins();
    engine::log::LogCapture log;
    const auto tips = Buy([&] {
        if (!sheets().showing())
            return;
        // A second press while the purchase runs changes nothing.
        Flow()->Purchases().StartPurchase(&definition);
        sheets().button("Buy")->click();
    });
    EXPECT_TRUE(log.contains(
        engine::log::Level::Warning,
        "purchase ignored because another flow is already running. productId=com.tessivane.gp99"));
    // The message is evaluated only on failure, and then the list is not empty, so back() is valid
    // there.
    EXPECT_TRUE(tips.empty() || tips.back().find("Payment") == std::string::npos) << tips.back();
    EXPECT_EQ(CoinAdapter::Coins(), before + 150);
    EXPECT_EQ(celebrated, std::vector<std::string>{Gp99});
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_EQ(transport->Count(Create), 1);
    EXPECT_EQ(transport->Count(Submit), 1);

    // A restart restores the store's purchases and recovers the cache: nothing is granted again.
    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), before + 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
}

TEST_F(PurchaseEndToEndTest, PurchasesThatDoNotCompleteTellThePlayerAndKeepTheOrder) {
    struct Case {
        const char* script;
        std::string tip;
    };
    const Case cases[] = {
        {"cancel", "Payment canceled."},
        {"7", ConfigCtrl::GetStringByKey("purchase_start_failed")},
        {"error", ConfigCtrl::GetStringByKey("purchase_start_failed")},
    };
    std::size_t orders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Script(c.script);
        const auto tips = Buy();
        ASSERT_FALSE(tips.empty());
        EXPECT_EQ(tips.back(), c.tip);
        EXPECT_EQ(CoinAdapter::Coins(), 0);
        // Orders add up across the cases, as none is cleared: 1 after the first, then 2, then 3.
        EXPECT_EQ(Cache().createdOrders.size(), ++orders) << "the created order stays for recovery";
        EXPECT_TRUE(Cache().pendingPurchases.empty());
    }
    EXPECT_EQ(transport->Count(Submit), 0);
    EXPECT_TRUE(celebrated.empty());
}

TEST_F(PurchaseEndToEndTest, APendingPurchaseIsGrantedOnceTheStoreApprovesIt) {
    Script("pending");
    const auto tips = Buy();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(),
              "Your payment is still being confirmed. Your coins will arrive on their own shortly.");
    Settle();
    ASSERT_EQ(Cache().pendingPurchases.size(), 1u);
    EXPECT_EQ(CoinAdapter::Coins(), 0);
    // One submit from the purchase itself and then the retries, all of them while the store still
    // holds the payment as pending.
    EXPECT_EQ(transport->Count(Submit), 1 + OrderRecoveryService::RetryAttempts);

    // Read now, because the cache entry is gone once the purchase has been granted.
    const std::string token = Cache().pendingPurchases[0].purchaseToken;
    engine::testing::recordSecretUsed(token);
    auto approved = callStatic<std::string>("com.quillory.probe.ServerProbe", "postSigned", devUrl,
                                            "/store/purchases/" + token + "/approve", AppId, AppSecret, "{}");
    ASSERT_TRUE(approved.ok());
    ASSERT_EQ(approved.value().substr(0, 3), "200") << approved.value();

    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_TRUE(Cache().pendingPurchases.empty());
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(CoinAdapter::Coins(), 150);
}

// Here the client's own token is replaced, so the first create is refused and the repeat, after a
// renewal, succeeds: two creates for one order.
TEST_F(PurchaseEndToEndTest, A401OnCreateRenewsTheSessionOnceAndGoesOn) {
    // The server no longer knows the session (a revoked token), while the client still thinks it valid.
    Flow()->Session()->Token = "revoked-session-token-0f3e";
    engine::testing::recordSecretUsed(Flow()->Session()->Token);
    Script("approve");
    Buy();
    EXPECT_EQ(transport->Count(Create), 2) << "exactly one renewal and one repeat";
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    engine::testing::recordSecretUsed(Flow()->Session()->Token);
}

TEST_F(PurchaseEndToEndTest, A401OnSubmitRenewsTheSessionOnceAndTheRepeatIsGrantedOnce) {
    engine::testing::recordSecretUsed(HookedTransport::RevokedToken);
    Script("approve");
    // Spoils the first submit only; the repeat goes out with the renewed token.
    transport->revokeSessionOfSubmits = 1;
    const int signInsBefore = transport->Count(SignIn);
    engine::log::LogCapture log;
    const auto tips = Buy();
    EXPECT_TRUE(tips.empty() || tips.back().find("Payment") == std::string::npos) << tips.back();
    EXPECT_EQ(transport->Count(Submit), 2) << "exactly one renewal and one repeat";
    EXPECT_EQ(transport->Count(SignIn) - signInsBefore, 1);
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "submit recharge purchase hit 401"));
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(celebrated, std::vector<std::string>{Gp99});
    EXPECT_EQ(Cache(), CachedOrderStore{});
    engine::testing::recordSecretUsed(Flow()->Session()->Token);

    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
}

TEST_F(PurchaseEndToEndTest, ASecond401OnSubmitEndsWithoutASecondRenewalAndTheNextStartGrantsOnce) {
    engine::testing::recordSecretUsed(HookedTransport::RevokedToken);
    Script("approve");
    // Spoils the first submit and its repeat, so the renewal cannot help within this purchase. The
    // restart afterwards sends its submits untouched.
    transport->revokeSessionOfSubmits = 2;
    const int signInsBefore = transport->Count(SignIn);
    engine::log::LogCapture log;
    const auto tips = Buy();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(),
              "Your payment is still being confirmed. Your coins will arrive on their own shortly.");
    Settle();
    EXPECT_EQ(transport->Count(Submit), 2) << "no third submit; the retries wait for the account's session";
    EXPECT_EQ(transport->Count(SignIn) - signInsBefore, 1) << "one renewal, not a second";
    EXPECT_EQ(CoinAdapter::Coins(), 0);
    EXPECT_TRUE(celebrated.empty());
    EXPECT_EQ(Cache().createdOrders.size(), 1u);
    ASSERT_EQ(Cache().pendingPurchases.size(), 1u) << "the paid purchase stays cached for recovery";

    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
}

TEST_F(PurchaseEndToEndTest, ALostSubmitAnswerIsLearntFromTheOrderAndGrantedOnce) {
    Script("approve");
    // The submit reaches the server and takes effect there, while the client sees a failure and
    // has to ask about the order.
    transport->dropAnswerOf = Submit;
    const auto tips = Buy();
    EXPECT_TRUE(tips.empty()) << "the purchase ends as a paid one: " << (tips.empty() ? "" : tips.back());
    Settle();
    EXPECT_EQ(transport->Count(Submit), 1) << "the server answered paid once; the order's query says so";
    EXPECT_EQ(transport->Count("/api/v1/recharge/query"), 1);
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
}

TEST_F(PurchaseEndToEndTest, WithTheServerDownDuringSubmitThreeRetriesFailAndTheNextStartGrantsOnce) {
    Script("approve");
    bool serverUp = true;
    // Stops the server at the first submit, so the order has already been created. Returning false
    // still sends the request, which then fails on a real connection; the flag keeps later submits
    // from stopping the server again.
    transport->hook = [this, &serverUp](const NetworkRequest& request, NetworkResponse&) {
        if (request.Url.find(Submit) != std::string::npos && serverUp) {
            server.stop();
            serverUp = false;
        }
        return false;
    };
    const auto tips = Buy();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(),
              "Your payment is still being confirmed. Your coins will arrive on their own shortly.");
    Settle();
    const auto times = transport->TimesOf(Submit);
    // Entry 0 is the purchase's own submit and entries 1 to 3 are retries. The size must hold
    // before they are indexed.
    ASSERT_EQ(times.size(), 1u + OrderRecoveryService::RetryAttempts);
    // The retries: the first at once, the second and third each 1.0 s after the answer before.
    EXPECT_GE(times[2] - times[1], 1.0);
    EXPECT_GE(times[3] - times[2], 1.0);
    // Two waits of 1.0 s lie between the first and third retry, which leaves less than 1.0 s for
    // the failed answers.
    EXPECT_LT(times[3] - times[1], 2.0 + 1.0);
    EXPECT_EQ(CoinAdapter::Coins(), 0);
    ASSERT_EQ(Cache().pendingPurchases.size(), 1u);
    // The purchase's own submit is not counted as a retry. Adding 0 passes a temporary, where
    // EXPECT_EQ would otherwise bind a reference to the constant itself.
    EXPECT_EQ(Cache().pendingPurchases[0].retryCount, OrderRecoveryService::RetryAttempts + 0);

    transport->hook = nullptr;
    // The old port is needed because the client's base URL was fixed in SetUp.
    ASSERT_TRUE(StartServer("127.0.0.1:" + std::to_string(serverPort)));
    ASSERT_TRUE(StartUp());
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
}

TEST_F(PurchaseEndToEndTest, AStoreThatNeverAnswersEndsTheWaitAndItsLateApprovalIsGrantedOnce) {
    engine::log::LogCapture log;
    Flow()->Purchases().StartPurchase(&definition);
    ASSERT_TRUE(frameUntil([&] { return sheets().showing(); })) << "the sheet never showed";
    // Nobody answers the sheet: the flow stops waiting after its bound, on game time.
    const double started = world->time().unscaledTime;
    // The extra 5.0 s bound the loop, so a flow that never ends fails the check below instead of
    // hanging the test.
    while (Flow()->Purchases().IsRunning() &&
           world->time().unscaledTime - started < PurchaseFlow::AnswerWaitSeconds + 5.0)
        world.frame();
    EXPECT_FALSE(Flow()->Purchases().IsRunning()) << "the player is never left behind the overlay";
    // The clock was read only after the sheet showed, a little after the wait may have begun,
    // hence the 1.0 s of slack.
    EXPECT_GE(world->time().unscaledTime - started, PurchaseFlow::AnswerWaitSeconds - 1.0);
    EXPECT_EQ(PaymentWaitingOverlay::instance(), nullptr);
    EXPECT_TRUE(log.contains(
        "OnlineToast: Your payment is still being confirmed. Your coins will arrive on their own "
        "shortly."));
    EXPECT_EQ(Cache().createdOrders.size(), 1u);

    // The player buys in the sheet after all: the late answer is cached, submitted and granted once.
    ASSERT_TRUE(sheets().showing());
    sheets().button("Buy")->click();
    ASSERT_TRUE(frameUntil([&] { return CoinAdapter::Coins() > 0; }));
    Settle();
    EXPECT_EQ(CoinAdapter::Coins(), 150);
    EXPECT_EQ(Cache(), CachedOrderStore{});
    EXPECT_TRUE(celebrated.empty()) << "no celebration for a purchase the flow no longer shows";
}

}  // namespace
}  // namespace online
#endif
