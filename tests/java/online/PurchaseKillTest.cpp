// A purchase killed without warning at each of its steps: a child process starts the app on a profile
// of its own, buys the $0.99 bag through the start-up flow against a throwaway game server and the
// development store, and dies by SIGKILL at the chosen step. A second child starts the app on the same
// profile and lets start-up recovery run. Every purchase the store approved must be granted exactly
// once, and nothing of it may be left in the cache.
//
// The children cannot carry a JVM across fork(), so their sign-in and store are the development
// services' HTTP endpoints, reached through the app's own transport.
//
// QUILLORY_PURCHASE_SOAK_KILLS sets the number of kills over all steps (`make soak`); the default is
// one kill at each step.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SqlitePreferences.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkBootstrapHooks.h"
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/application/purchase/PurchaseFlowHooks.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/auth/ILoginProvider.h"
#include "online/billing/IPlatformBilling.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/LegalRecords.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/PreferencesJsonStore.h"
#include "support/SecretsUsed.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* WebClient = "quillory-kill-web-client";
constexpr const char* AppId = "quillory-kill";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "kill-e2e-secret-5d02be7f91ac44";
constexpr const char* CoinsKey = "kill_coins";
constexpr const char* Gp99 = "com.tessivane.gp99";

// The steps of a purchase at which the app is killed.
enum class Step {
    AfterCreate,       // the server created the order; its answer has just arrived
    InTheSheet,        // the order is cached and the store's sheet is up
    AfterStoreAnswer,  // the store approved; the app has not seen it yet
    AfterCacheWrite,   // the purchase is cached; the submit is about to go out
    AfterSubmitSent,   // the server has answered the submit; the answer has not been read
    AfterPaid,         // "paid" was read; the grant begins
    DuringGrant,       // the reward is written, the grant's one flush not yet made
    None,
};
constexpr Step Steps[] = {Step::AfterCreate,     Step::InTheSheet,      Step::AfterStoreAnswer,
                          Step::AfterCacheWrite, Step::AfterSubmitSent, Step::AfterPaid,
                          Step::DuringGrant};
const char* Name(Step s) {
    switch (s) {
        case Step::AfterCreate:
            return "after create";
        case Step::InTheSheet:
            return "in the sheet";
        case Step::AfterStoreAnswer:
            return "after the store's answer";
        case Step::AfterCacheWrite:
            return "after the cache write";
        case Step::AfterSubmitSent:
            return "after submit was sent";
        case Step::AfterPaid:
            return "after paid arrived";
        case Step::DuringGrant:
            return "during the grant and flush";
        case Step::None:
            break;
    }
    return "none";
}
// Whether the store holds an approved purchase once the app dies at this step.
bool Approved(Step s) {
    return s != Step::AfterCreate && s != Step::InTheSheet;
}

Step killAt = Step::None;
void Die(Step here) {
    if (here == killAt)
        ::raise(SIGKILL);
}

// One HTTP exchange on the app's transport, JSON in and out; the callback gets null on failure.
void Exchange(engine::Component* runner, HttpNetworkClient& client, std::string url, std::string method,
              const Json& body, std::function<void(const Json&)> done) {
    NetworkRequest request;
    request.Url = std::move(url);
    request.Method = std::move(method);
    if (!body.is_null())
        request.Body = body.dump();
    request.TimeoutSeconds = 10;
    request.Headers = {{"Content-Type", "application/json"}};
    runner->startRoutine(client.Send(request, [done](const NetworkResponse& r) {
        done(r.Success ? Json::parse(r.Body, nullptr, false) : Json());
    }));
}

// Sign-in through the development identity provider: a fresh ID token for dev-alice every time.
class DevIdentitySignIn final : public ILoginProvider {
  public:
    explicit DevIdentitySignIn(std::string devUrl) : devUrl_(std::move(devUrl)) {}
    bool IsAvailable() const override { return true; }
    void Initialize() override {}
    void TrySilentSignIn(engine::Component* runner, SignInCallback callback) override {
        SignIn(runner, callback);
    }
    void SignInInteractively(engine::Component* runner, SignInCallback callback) override {
        SignIn(runner, callback);
    }
    void SignOut(engine::Component*, SignOutCallback callback) override { callback({true, ""}); }

  private:
    void SignIn(engine::Component* runner, SignInCallback callback) {
        const std::string nonce = GoogleIdSignInBridge::GenerateNonce();
        Exchange(runner, client_, devUrl_ + "/idp/token", "POST",
                 Json{{"account", "dev-alice"}, {"nonce", nonce}, {"client_id", WebClient}},
                 [callback, nonce](const Json& answer) {
                     PlatformSignInResult r;
                     if (answer.is_object() && answer.contains("id_token")) {
                         r.Success = true;
                         r.IdToken = answer["id_token"].get<std::string>();
                         r.Nonce = nonce;
                         r.DisplayName = "Alice Dev";
                     } else {
                         r.ErrorMessage = "The identity provider did not answer.";
                     }
                     callback(r);
                 });
    }
    std::string devUrl_;
    HttpNetworkClient client_;
};

PlatformPurchaseRecord ReadPurchase(const Json& p) {
    PlatformPurchaseRecord r;
    r.ProductId = p.value("product_id", "");
    r.PurchaseToken = p.value("purchase_token", "");
    r.OrderId = p.value("order_id", "");
    const int state = p.value("purchase_state", 0);
    r.PurchaseState = state == 1 ? "PURCHASED" : state == 2 ? "PENDING" : "UNSPECIFIED";
    r.ObfuscatedAccountId = p.value("obfuscated_account_id", "");
    return r;
}

// The store through the development store's client endpoints; every purchase is approved.
class DevStoreBilling final : public IPlatformBilling {
  public:
    explicit DevStoreBilling(std::string devUrl) : devUrl_(std::move(devUrl)) {}
    bool IsAvailable() const override { return true; }
    bool IsReady() const override { return true; }
    void Initialize(engine::Component*, const std::vector<RechargeProductDefinition>&,
                    InitializeCallback cb) override {
        cb(true, "");
    }
    std::string GetLocalizedPrice(const std::string&) const override { return "$0.99"; }
    void Purchase(engine::Component* runner, const RechargeProductDefinition* definition,
                  const std::string& tag, PurchaseCallback callback) override {
        Die(Step::InTheSheet);
        Exchange(
            runner, client_, devUrl_ + "/store/purchases", "POST",
            Json{{"product_id", definition->ProductIdOrEmpty()}, {"account", tag}, {"outcome", "approve"}},
            [callback](const Json& answer) {
                Die(Step::AfterStoreAnswer);
                PlatformPurchaseResult r;
                if (answer.is_object() && answer.value("response_code", -1) == 0) {
                    r.Success = true;
                    r.Purchase = ReadPurchase(answer["purchase"]);
                } else {
                    r.ErrorMessage =
                        "store answer " + (answer.is_null() ? std::string("none") : answer.dump());
                }
                callback(r);
            });
    }
    void RestorePurchases(engine::Component* runner, RestoreCallback callback) override {
        Exchange(runner, client_, devUrl_ + "/store/purchases?account=", "GET", Json(),
                 [callback](const Json& a) {
                     std::vector<PlatformPurchaseRecord> held;
                     if (a.is_object() && a.contains("purchases"))
                         for (const auto& p : a["purchases"])
                             held.push_back(ReadPurchase(p));
                     callback(held);
                 });
    }

  private:
    std::string devUrl_;
    HttpNetworkClient client_;
};

// The game server's transport, dying at the submit's steps.
class StepTransport final : public INetworkClient {
  public:
    engine::Routine Send(NetworkRequest request, NetworkCallback callback) override {
        const bool create = request.Url.find("/api/v1/recharge/create") != std::string::npos;
        const bool submit = request.Url.find("/api/v1/recharge/submit") != std::string::npos;
        if (submit)
            Die(Step::AfterCacheWrite);
        return inner_.Send(std::move(request), [callback, create, submit](const NetworkResponse& r) {
            if (create)
                Die(Step::AfterCreate);
            if (submit)
                Die(Step::AfterSubmitSent);
            callback(r);
        });
    }

  private:
    HttpNetworkClient inner_;
};

class CoinAdapter final : public IGameRewardAdapter {
  public:
    bool ApplyReward(const RewardGrantData& data) override {
        Die(Step::AfterPaid);
        const int coins = data.Amount(1);
        if (coins <= 0)
            return false;
        auto& prefs = engine::World::current()->services().get<engine::Preferences>();
        prefs.set(CoinsKey, std::to_string(std::stoi(prefs.getString(CoinsKey, "0")) + coins));
        prefs.flush();
        Die(Step::DuringGrant);
        return true;
    }
};

class BaseCoinsResolver final : public IPurchaseRewardResolver {
  public:
    std::optional<RewardGrantData> BuildMergedReward(const RechargeProductDefinition* d,
                                                     const nlohmann::json*) const override {
        if (!d || d->ProductIdOrEmpty() != Gp99)
            return std::nullopt;
        RewardGrantData bag;
        bag.AddItem(1, 150);
        return bag;
    }
};

// One start of the app on the profile: start-up (with recovery), then a purchase when asked. Exit
// code 0 when everything ran to its end.
[[noreturn]] void RunApp(const fs::path& profile, const std::string& serverUrl, const std::string& devUrl,
                         bool buy) {
    engine::log::silenceConsole();
    int code = 0;
    {
        engine::testing::SteppedWorld world;
        auto prefs = engine::SqlitePreferences::open(profile);
        if (!prefs)
            ::_exit(3);
        world->services().set<engine::Preferences>(std::move(prefs));
        testing::FakeSignInScreen screen;
        GoogleSdkServiceOverrides overrides;
        GoogleSdkLocalConfig config;
        config.gameServerBaseUrl = serverUrl;
        config.appId = AppId;
        config.appSecret = AppSecret;
        config.googleWebClientId = WebClient;
        config.timeoutSeconds = 5;
        overrides.config = config;
        overrides.networkClient = [](const GoogleSdkLocalConfig&) {
            return std::make_unique<StepTransport>();
        };
        overrides.loginProvider = [devUrl](const GoogleSdkLocalConfig&) {
            return std::make_unique<DevIdentitySignIn>(devUrl);
        };
        GoogleSdkBootstrapHooks::SetServiceOverrides(std::move(overrides));
        GoogleSdkGameAdapters adapters;
        adapters.signInScreen = [&screen](bool) -> IInteractiveSignInScreen* { return &screen; };
        adapters.rewardAdapter = [] { return std::make_shared<CoinAdapter>(); };
        adapters.purchaseRewardResolver = [](const RewardService&) {
            return std::make_shared<BaseCoinsResolver>();
        };
        GoogleSdkBootstrapHooks::SetGameAdapters(std::move(adapters));
        PurchaseFlowHooks::billing = [devUrl](const GoogleSdkLocalConfig&) {
            return std::make_shared<DevStoreBilling>(devUrl);
        };
        auto* flow = GoogleSdkBootstrapFlow::EnsureInstance();
        bool started = false;
        flow->BeginBootstrap([&started] { started = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto runUntil = [&](const std::function<bool()>& done) {
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                screen.TickAndPressIfWaiting();
                world.frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        if (!runUntil([&] { return started; }) || !flow->CanUseOnlineFeatures())
            code = 4;
        if (code == 0 && buy) {
            RechargeProductDefinition definition;
            for (const auto& d : RechargeProductCatalog::Instance().AllProducts())
                if (d.ProductIdOrEmpty() == Gp99)
                    definition = d;
            flow->StartPurchase(&definition, nullptr);
            if (!runUntil([&] { return !flow->IsPurchaseFlowRunning(); }))
                code = 5;
        }
        // Retry sequences and answers still under way.
        world.seconds(4.0);
        world->destroy(&flow->object());
        world.frame();
    }
    ::_exit(code);
}

int Kills() {
    const char* env = std::getenv("QUILLORY_PURCHASE_SOAK_KILLS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : static_cast<int>(std::size(Steps));
}

class PurchaseKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::testing::recordSecretUsed(AppSecret);
        char pattern[] = "/tmp/quillory-purchase-kill-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        devUrl = engine::java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        const int port =
            engine::java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret, WebClient);
        ASSERT_GT(port, 0) << "the game server did not start";
        serverUrl = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        server.stop();
        devservices.stop();
        if (!folder.empty())
            fs::remove_all(folder);
    }

    // Runs one start of the app in a child; its wait status.
    int Start(Step step, bool buy) {
        const pid_t child = ::fork();
        if (child == 0) {
            killAt = step;
            RunApp(profile(), serverUrl, devUrl, buy);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }
    fs::path profile() const { return folder / "profile" / "preferences.sqlite3"; }

    // Waits (boundedly) until the store holds no purchase: the server completes each granted one
    // with the store shortly after its "paid" answer, and the store refuses a second purchase of a
    // product it still holds.
    bool StoreEmptied() {
        engine::testing::SteppedWorld world;
        struct Host : engine::Component {};
        Host* host = world->createObject("Host")->addComponent<Host>();
        HttpNetworkClient client;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<Json> answer;
            bool done = false;
            Exchange(host, client, devUrl + "/store/purchases?account=", "GET", Json(), [&](const Json& a) {
                answer = a;
                done = true;
            });
            while (!done && std::chrono::steady_clock::now() < deadline) {
                client.WaitForActivity(5);
                world.frame();
            }
            if (answer && answer->is_object() && answer->contains("purchases") &&
                (*answer)["purchases"].empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    fs::path folder;
    engine::java::testing::ChildProcess devservices;
    engine::java::testing::ChildProcess server;
    std::string devUrl, serverUrl;
};

TEST_F(PurchaseKillTest, EveryApprovedPurchaseIsGrantedExactlyOnceWhereverTheAppIsKilled) {
    const int kills = Kills();
    std::map<Step, int> killsAt, approvedAt;
    int expectedCoins = 0;
    for (int i = 0; i < kills; ++i) {
        const Step step = Steps[i % std::size(Steps)];
        SCOPED_TRACE(std::string("kill ") + std::to_string(i + 1) + " " + Name(step));
        const int killed = Start(step, true);
        ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL)
            << "the app was not killed at its step; status " << killed;
        ++killsAt[step];
        if (Approved(step)) {
            ++approvedAt[step];
            expectedCoins += 150;
        }
        const int restarted = Start(Step::None, false);
        ASSERT_TRUE(WIFEXITED(restarted) && WEXITSTATUS(restarted) == 0)
            << "the restart failed; status " << restarted;

        auto prefs = engine::SqlitePreferences::open(profile());
        ASSERT_TRUE(prefs);
        EXPECT_EQ(std::stoi(prefs->getString(CoinsKey, "0")), expectedCoins) << "granted exactly once";
        const auto cache = PreferencesJsonStore::Load<CachedOrderStore>(*prefs, CachedOrderStore::CacheKey);
        EXPECT_TRUE(cache.pendingPurchases.empty());
        // An order whose sheet died with the app was never paid: it stays cached and is queried at
        // every start. Every other order is gone.
        EXPECT_EQ(cache.createdOrders.size(), static_cast<std::size_t>(killsAt[Step::InTheSheet]));
        prefs.reset();
        ASSERT_TRUE(StoreEmptied()) << "the server did not complete the purchase with the store";
        if (HasFailure())
            break;
    }
    std::string figures;
    for (const Step s : Steps)
        figures += std::string(Name(s)) + ": " + std::to_string(killsAt[s]) + " kills, " +
                   std::to_string(approvedAt[s]) + " approved; ";
    std::printf("purchase kills by step: %s\n", figures.c_str());
    RecordProperty("kills", figures);
}

}  // namespace
}  // namespace online
#endif
