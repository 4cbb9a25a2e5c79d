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
//
// The reinstall cases remove the profile after the purchase (the account's cloud copy stays on the
// server) while the store still lists every purchase it approved, and start a fresh install on the
// same account: whatever was killed, lost or cut, every paid purchase is granted exactly once. They
// run against the project's server as it answers, and with its answers to repeated calls scripted
// into the refusal another server might give ("paid" at most once per purchase token, anything else
// an error).
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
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
#include "online/application/bootstrap/IInteractiveSignInScreen.h"
#include "online/application/bootstrap/IPurchaseRewardResolver.h"
#include "online/application/flow/CloudSyncFlow.h"
#include "online/application/flow/PurchaseFlow.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/auth/GoogleIdSignInBridge.h"
#include "online/auth/ILoginProvider.h"
#include "online/billing/IPlatformBilling.h"
#include "online/cloudsave/CloudSaveService.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/commerce/CachedOrderStore.h"
#include "online/commerce/IGameRewardAdapter.h"
#include "online/commerce/RechargeProductCatalog.h"
#include "online/commerce/RewardService.h"
#include "online/network/HttpNetworkClient.h"
#include "online/server/LegalRecords.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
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

// What becomes of the first submit's answer in a start of the app.
enum class Answer {
    Delivered,
    TimedOut,  // the transport gives up before the answer arrives
    CutBody,   // the connection closes in the middle of the body
};
Answer firstSubmitAnswer = Answer::Delivered;
// Repeated submits and recovers are refused with a business error instead of "already_paid".
bool strictRefusal = false;
// The purchases the store keeps listing (inherited by a start of the app from the test); a start
// reports each purchase the store approves to the test through this pipe.
std::vector<PlatformPurchaseRecord> stillListed;
int approvedPipe = -1;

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
                const bool approved = answer.is_object() && answer.value("response_code", -1) == 0;
                if (approved && approvedPipe >= 0) {
                    const std::string line = answer["purchase"].dump() + "\n";
                    if (::write(approvedPipe, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                        ::_exit(6);
                }
                Die(Step::AfterStoreAnswer);
                PlatformPurchaseResult r;
                if (approved) {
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
        Exchange(
            runner, client_, devUrl_ + "/store/purchases?account=", "GET", Json(), [callback](const Json& a) {
                std::vector<PlatformPurchaseRecord> held;
                if (a.is_object() && a.contains("purchases"))
                    for (const auto& p : a["purchases"])
                        held.push_back(ReadPurchase(p));
                for (const auto& listed : stillListed)
                    if (std::none_of(held.begin(), held.end(),
                                     [&](const auto& h) { return h.PurchaseToken == listed.PurchaseToken; }))
                        held.push_back(listed);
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
        const bool repeatable = submit || request.Url.find("/api/v1/recharge/recover") != std::string::npos;
        if (submit)
            Die(Step::AfterCacheWrite);
        const bool lose = submit && !lostOne_ && firstSubmitAnswer != Answer::Delivered;
        lostOne_ = lostOne_ || lose;
        return inner_.Send(
            std::move(request), [callback, create, submit, repeatable, lose](const NetworkResponse& r) {
                if (create)
                    Die(Step::AfterCreate);
                if (submit)
                    Die(Step::AfterSubmitSent);
                NetworkResponse answer = r;
                if (lose) {
                    // The server has done its work; its answer never reaches the app.
                    answer = {};
                    answer.ErrorMessage =
                        firstSubmitAnswer == Answer::TimedOut
                            ? "Operation timed out after 30000 milliseconds with 0 bytes received"
                            : "transfer closed with 68 bytes remaining to read";
                } else if (repeatable && strictRefusal &&
                           answer.Body.find("\"already_paid\"") != std::string::npos) {
                    answer.Body =
                        R"({"code":40901,"message":"This purchase has already been delivered.","data":null})";
                }
                callback(answer);
            });
    }

  private:
    HttpNetworkClient inner_;
    bool lostOne_ = false;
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

// The coins as the cloud copy carries them: the larger balance of the two copies wins.
class CoinCloud final : public ICloudSaveAdapter {
  public:
    GameCloudSaveData BuildSnapshot() override {
        GameCloudSaveData d;
        d.total_coins = std::stoi(Prefs().getString(CoinsKey, "0"));
        return d;
    }
    std::optional<GameCloudSaveData> Merge(const std::optional<GameCloudSaveData>& local,
                                           const std::optional<GameCloudSaveData>& remote) override {
        if (!local || !remote)
            return local ? local : remote;
        GameCloudSaveData m = *local;
        m.total_coins = std::max(local->total_coins, remote->total_coins);
        return m;
    }
    void ApplySnapshot(const std::optional<GameCloudSaveData>& snapshot) override {
        if (snapshot) {
            Prefs().set(CoinsKey, std::to_string(snapshot->total_coins));
            Prefs().flush();
        }
    }
    std::string Serialize(const std::optional<GameCloudSaveData>& snapshot) override {
        return snapshot.value_or(GameCloudSaveData{}).ToJsonText();
    }
    std::optional<GameCloudSaveData> Deserialize(std::string_view json) override {
        std::string error;
        return GameCloudSaveData::FromJsonText(json, error);
    }

  private:
    static engine::Preferences& Prefs() {
        return engine::World::current()->services().get<engine::Preferences>();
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
        OnlineImports overrides;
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
        overrides.billing = [devUrl](const GoogleSdkLocalConfig&) {
            return std::make_shared<DevStoreBilling>(devUrl);
        };
        testing::SetServices(world.world(), std::move(overrides));
        OnlineImports adapters;
        adapters.signInScreen = [&screen](bool) -> IInteractiveSignInScreen* { return &screen; };
        adapters.rewardAdapter = [] { return std::make_shared<CoinAdapter>(); };
        adapters.purchaseRewardResolver = [](const RewardService&) {
            return std::make_shared<BaseCoinsResolver>();
        };
        adapters.cloudSaveAdapter = [] { return std::make_shared<CoinCloud>(); };
        testing::SetAdapters(world.world(), std::move(adapters));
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
            flow->Purchases().StartPurchase(&definition);
            if (!runUntil([&] { return !flow->Purchases().IsRunning(); }))
                code = 5;
        }
        // Retry sequences, answers and uploads still under way.
        const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        world.seconds(4.0);
        CloudSaveService* cloud = flow->CloudSync().Service();
        while (cloud && (cloud->IsSaving() || (cloud->IsDirty() && flow->CanUseOnlineFeatures())) &&
               std::chrono::steady_clock::now() < settled) {
            world.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
        stillListed.clear();
        strictRefusal = false;
        server.stop();
        devservices.stop();
        if (!folder.empty())
            fs::remove_all(folder);
    }

    // Runs one start of the app in a child; its wait status. The purchases the store approved in it
    // join the ones the store keeps listing.
    int Start(Step step, bool buy, Answer answer = Answer::Delivered) {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            approvedPipe = fds[1];
            killAt = step;
            firstSubmitAnswer = answer;
            RunApp(profile(), serverUrl, devUrl, buy);
        }
        ::close(fds[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string lines;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
            stillListed.push_back(ReadPurchase(Json::parse(lines.substr(at, end - at))));
        return status;
    }
    // The app removed with its data; the account's cloud copy stays on the server.
    void Uninstall() {
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(profile().string() + suffix);
    }
    int Coins() {
        auto prefs = engine::SqlitePreferences::open(profile());
        return prefs ? std::stoi(prefs->getString(CoinsKey, "0")) : -1;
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

struct ReinstallCase {
    const char* name;
    Step killAt;
    Answer firstSubmit;
};
const ReinstallCase ReinstallCases[] = {
    {"answer timed out, retried while running", Step::None, Answer::TimedOut},
    {"answer cut, retried while running", Step::None, Answer::CutBody},
    {"answer lost with the app killed", Step::AfterSubmitSent, Answer::Delivered},
    {"killed once paid was read", Step::AfterPaid, Answer::Delivered},
    {"killed during the grant", Step::DuringGrant, Answer::Delivered},
    {"killed after the store's answer", Step::AfterStoreAnswer, Answer::Delivered},
    {"granted and uploaded", Step::None, Answer::Delivered},
    {"killed in the sheet (never paid)", Step::InTheSheet, Answer::Delivered},
};

class PurchaseReinstallTest : public PurchaseKillTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PurchaseReinstallTest, AFreshInstallOnTheSameAccountGrantsEveryPaidPurchaseExactlyOnce) {
    strictRefusal = GetParam();
    int expectedCoins = 0;
    for (const ReinstallCase& c : ReinstallCases) {
        SCOPED_TRACE(c.name);
        const int bought = Start(c.killAt, true, c.firstSubmit);
        if (c.killAt == Step::None) {
            ASSERT_TRUE(WIFEXITED(bought) && WEXITSTATUS(bought) == 0) << "status " << bought;
        } else {
            ASSERT_TRUE(WIFSIGNALED(bought) && WTERMSIG(bought) == SIGKILL) << "status " << bought;
        }
        if (Approved(c.killAt))
            expectedCoins += 150;
        if (c.killAt == Step::None) {
            EXPECT_EQ(Coins(), expectedCoins) << "a lost answer is recovered while the game runs";
        }

        // The store lists every purchase it ever approved; the profile is gone.
        Uninstall();
        const int reinstalled = Start(Step::None, false);
        ASSERT_TRUE(WIFEXITED(reinstalled) && WEXITSTATUS(reinstalled) == 0) << "status " << reinstalled;
        EXPECT_EQ(Coins(), expectedCoins) << "granted exactly once";
        // And once more on the same install: nothing changes.
        ASSERT_EQ(Start(Step::None, false), 0);
        EXPECT_EQ(Coins(), expectedCoins);
        auto prefs = engine::SqlitePreferences::open(profile());
        ASSERT_TRUE(prefs);
        const auto cache = PreferencesJsonStore::Load<CachedOrderStore>(*prefs, CachedOrderStore::CacheKey);
        EXPECT_TRUE(cache.pendingPurchases.empty());
        prefs.reset();
        if (HasFailure())
            break;
    }
    EXPECT_EQ(expectedCoins, 150 * 7);
}

INSTANTIATE_TEST_SUITE_P(Servers, PurchaseReinstallTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& tried) {
                             return tried.param ? std::string("StrictRefusal") : std::string("ProjectServer");
                         });

}  // namespace
}  // namespace online
#endif
