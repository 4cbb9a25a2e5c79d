// The start-up flow with a cloud-save adapter: the first sync during start-up and the forwarding of
// the game's save requests, against scripted sign-in and a fake transport on a stepped clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/storage/Preferences.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/loading/LoadingView.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/cloudsave/ICloudSaveAdapter.h"
#include "online/commerce/GrantedPurchaseLedger.h"
#include "online/support/AccountScope.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "support/SecretsUsed.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using testing::RoutedNetworkClient;
using testing::ScriptedLogin;

// Runs the start-up flow in a stepped world whose sign-in, transport and save adapter are fakes
// owned by the fixture, and judges it mainly by how many requests reach the load and save paths.
// SetUp scripts the server's answers and registers the fakes, StartUp steps frames until the flow
// calls back, and the tests then ask for saves through the static GoogleSdkRuntime, which reaches
// the running flow. The adapter's progress is the local side of the sync and the scripted load
// answer the server's side. TearDown destroys the flow while the fakes it was given still exist.
constexpr std::int64_t Now = 1'760'000'000;
constexpr const char* SessionToken = "session-token-c0ffee5e7a11d2b9";
constexpr const char* LoadPath = "/api/v1/gamedata/load";
constexpr const char* SavePath = "/api/v1/gamedata/save";

// The data goes in unescaped, so it must already be valid JSON: "{}" gives
// {"code":0,"message":"ok","data":{}}.
NetworkResponse Ok(const std::string& data) {
    return RoutedNetworkClient::Reply(200, R"({"code":0,"message":"ok","data":)" + data + "}");
}

// Progress in memory; the larger coins win, and applying counts whether notifications were held.
class CountingAdapter final : public ICloudSaveAdapter {
  public:
    GameCloudSaveData BuildSnapshot() override { return progress; }
    std::optional<GameCloudSaveData> Merge(const std::optional<GameCloudSaveData>& l,
                                           const std::optional<GameCloudSaveData>& r) override {
        // With one side missing the other is taken as it is; with both missing the result is empty
        // too.
        if (!l || !r)
            return l ? l : r;
        // Fields other than the coins come from the first argument. With 940 on one side and 1200
        // on the other, the merged total is 1200.
        GameCloudSaveData m = *l;
        m.total_coins = std::max(l->total_coins, r->total_coins);
        return m;
    }
    void ApplySnapshot(const std::optional<GameCloudSaveData>& s) override {
        if (!s)
            return;
        // The request below must fall between the two calls. If it were let through, the start-up
        // test would find an upload it does not expect.
        GoogleSdkRuntime::SuppressCloudSaveNotifications(true);
        progress = *s;
        GoogleSdkRuntime::SaveCloudSaveNow("a change made while applying");  // must not count
        GoogleSdkRuntime::SuppressCloudSaveNotifications(false);
        ++applied;
    }
    // A missing snapshot is written as a default one, so the text is a JSON object in either case.
    std::string Serialize(const std::optional<GameCloudSaveData>& s) override {
        return s.value_or(GameCloudSaveData{}).ToJsonText();
    }
    std::optional<GameCloudSaveData> Deserialize(std::string_view json) override {
        std::string error;
        return GameCloudSaveData::FromJsonText(json, error);
    }
    GameCloudSaveData progress;
    int applied = 0;
};

class FlowCloudSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The session below expires at Now + 86,400 seconds, so with the clock held at Now it has
        // a full day left.
        engine::setUnixTimeOverride(Now);
        engine::testing::recordSecretUsed(SessionToken);
        engine::testing::recordSecretUsed(ScriptedLogin::SignedIn().IdToken);
        GameCloudSaveData stored;
        stored.total_coins = 1200;
        network.defaults["/api/v1/legal/login-bundle"] = Ok(
            R"({"policy_set_id":"ps-cloud","documents":[{"document_type":"terms_of_service","raw_text":"t"}]})");
        network.defaults["/api/v1/auth/google"] =
            Ok(std::string(R"({"token":")") + SessionToken + R"(","user_id":"u-1","expires_at":)" +
               std::to_string(Now + 86'400) + "}");
        // The stored progress is JSON text inside a JSON string. Building it through Json escapes
        // the inner quotes, which plain concatenation would not do.
        network.defaults[LoadPath] = Ok(Json{{"value", stored.ToJsonText()}}.dump());
        network.defaults[SavePath] = Ok("{}");
        // Less than the server's 1200, so a total of 1200 after start-up can only have come from
        // the load answer.
        adapter->progress.total_coins = 940;

        GoogleSdkLocalConfig config;
        config.gameServerBaseUrl = "http://127.0.0.1:18480";
        config.appId = "quillory-test-app";
        config.appSecret = "test-app-secret-7f3a9c2e51d4";
        config.googleWebClientId = "test-web-client";
        config.timeoutSeconds = 5;
        OnlineImports overrides;
        overrides.config = config;
        // The flow owns what this factory returns. Handing it a wrapper leaves the scripted login
        // with the fixture, where the tests can read its counters at any time.
        overrides.loginProvider = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<ILoginProvider> {
            return std::make_unique<testing::LoginPassThrough>(login);
        };
        overrides.networkClient = [this](const GoogleSdkLocalConfig&) -> std::unique_ptr<INetworkClient> {
            return std::make_unique<testing::NetworkPassThrough>(network);
        };
        testing::SetServices(sw.world(), std::move(overrides));
        OnlineImports adapters;
        adapters.cloudSaveAdapter = [this] { return adapter; };
        testing::SetAdapters(sw.world(), std::move(adapters));
        // The accepted policy set has the same id as the scripted login bundle, "ps-cloud"; the
        // two must be changed together.
        AcceptStoredConsent();
    }
    // The flow goes first and one frame is stepped after it, since the factories and wrappers it
    // was given lead back to members of this fixture.
    void TearDown() override {
        if (auto* flow = GoogleSdkBootstrapFlow::Instance())
            sw->destroy(&flow->object());
        sw.frame();
        LoadingView::CloseView();
        engine::setUnixTimeOverride(std::nullopt);
    }
    static void AcceptStoredConsent() {
        LoginLegalBundleResponseData bundle;
        bundle.policy_set_id = "ps-cloud";
        LoginLegalConsentStore::SetAccepted(&bundle, true);
    }
    // True when the flow called back within 600 frames. A flow that hangs therefore fails the test
    // instead of blocking it.
    bool StartUp() {
        LoadingView::OpenView();
        bool done = false;
        GoogleSdkBootstrapFlow::EnsureInstance()->BeginBootstrap([&] { done = true; });
        for (int i = 0; i < 600 && !done; ++i)
            sw.frame();
        return done;
    }

    engine::testing::SteppedWorld sw;
    ScriptedLogin login;
    RoutedNetworkClient network;
    std::shared_ptr<CountingAdapter> adapter = std::make_shared<CountingAdapter>();
};

TEST_F(FlowCloudSaveTest, TheStartUpSyncsOnceAndTheGamesRequestsUploadThroughTheService) {
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(network.Count(LoadPath), 1);
    EXPECT_EQ(adapter->applied, 1);
    EXPECT_EQ(adapter->progress.total_coins, 1200);
    // The frames give an upload started by the sync, or by the request made inside ApplySnapshot,
    // time to show up.
    sw.frames(5);
    EXPECT_EQ(network.Count(SavePath), 0) << "neither the sync nor the apply uploads";

    GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
    sw.frames(3);
    ASSERT_EQ(network.Count(SavePath), 1);
    EXPECT_EQ(*network.Last(SavePath)->FindHeader("Authorization"), std::string("Bearer ") + SessionToken);

    GoogleSdkRuntime::SuppressCloudSaveNotifications(true);
    GoogleSdkRuntime::SaveCloudSaveNow("ingame_home");
    GoogleSdkRuntime::MarkCloudSaveDirty("changed");
    // Longer than the ten seconds a marked change waits, so a request that was merely delayed
    // would be sent here. The later total of exactly 2 also shows that the suppressed requests are
    // dropped and not kept for afterwards.
    sw.seconds(15);
    EXPECT_EQ(network.Count(SavePath), 1) << "held back while suppressed";
    GoogleSdkRuntime::SuppressCloudSaveNotifications(false);

    GoogleSdkRuntime::MarkCloudSaveDirty("changed");
    // Nine seconds and then 1.1 more make 10.1, which puts the upload between the two checks.
    sw.seconds(9);
    EXPECT_EQ(network.Count(SavePath), 1);
    sw.seconds(1.1);
    EXPECT_EQ(network.Count(SavePath), 2) << "a marked change goes up ten seconds later";
}

TEST_F(FlowCloudSaveTest, ASessionRefusedDuringCloudSaveSignsInAgainOnceAndTheQuitUploadGoesUp) {
    ASSERT_TRUE(StartUp());
    // The one silent sign-in of the start-up itself; the renewal below must raise it to 2.
    EXPECT_EQ(login.silentCalls, 1);
    // The server stopped accepting the session: the upload is refused once.
    network.Queue(SavePath, RoutedNetworkClient::Reply(401, R"({"code":401,"message":"unauthorized"})"));
    // Changed after the sync, so finding 1350 in the body shows that the repeated upload carries
    // the current progress.
    adapter->progress.total_coins = 1350;
    GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
    sw.seconds(5);
    EXPECT_EQ(login.silentCalls, 2) << "signed in again, silently";
    ASSERT_EQ(network.Count(SavePath), 2) << "and the same upload sent again";
    EXPECT_TRUE(GoogleSdkRuntime::CanUseOnlineFeatures()) << "cloud save stays on";
    EXPECT_NE(network.Last(SavePath)->Body.find("1350"), std::string::npos);

    // The quit-time upload still goes up.
    sw->applicationQuit();
    // Nothing was changed or marked since the last upload, yet quitting sends one more: refused,
    // repeated, quit makes 3.
    sw.frames(3);
    EXPECT_EQ(network.Count(SavePath), 3);
}

TEST_F(FlowCloudSaveTest, AnotherAccountsProgressIsPutAsideBeforeTheFirstSync) {
    engine::Preferences& prefs = sw->services().get<engine::Preferences>();
    // The device belongs to u-0 while the scripted sign-in answers u-1, so this start-up is a
    // change of account.
    prefs.set(AccountScope::OwnerKey, "u-0");
    prefs.set("game_record", "u-0's progress");
    GrantedPurchaseLedger earlier;
    earlier.Record("tok-of-u-0", "o-of-u-0");
    GrantedPurchaseLedger::Save(prefs, earlier);
    int entered = 0;
    OnlineImports adapters;
    adapters.cloudSaveAdapter = [this] { return adapter; };
    adapters.accountKeys = {"game_record"};
    adapters.accountEntered = [&] {
        ++entered;
        EXPECT_EQ(network.Count(LoadPath), 0) << "before the first sync reads the progress";
    };
    testing::SetAdapters(sw.world(), std::move(adapters));
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(AccountScope::Owner(prefs), "u-1");
    EXPECT_FALSE(prefs.has("game_record"));
    EXPECT_TRUE(GrantedPurchaseLedger::Load(prefs).Empty()) << "u-0's grants are not u-1's";
    // The old record is moved to a key made from its name and its owner, so u-0's progress is not
    // lost.
    EXPECT_EQ(prefs.getString(AccountScope::KeptKey("game_record", "u-0")), "u-0's progress");
    GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
    sw.frames(3);
    ASSERT_EQ(network.Count(SavePath), 1);
    // A grant record left over from u-0 would show its order number in the first upload made for
    // u-1.
    EXPECT_EQ(network.Last(SavePath)->Body.find("o-of-u-0"), std::string::npos);
}

TEST_F(FlowCloudSaveTest, WithoutASessionNothingIsSyncedOrUploaded) {
    // The refusal is a non-zero code inside an HTTP 200 answer, so the flow has to read the body
    // to see that it has no session.
    network.defaults["/api/v1/auth/google"] =
        RoutedNetworkClient::Reply(200, R"({"code":1003,"message":"no","data":null})");
    StartUp();
    EXPECT_EQ(network.Count(LoadPath), 0);
    GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
    // Past the ten-second delay of a marked change, so a late upload would be counted too.
    sw.seconds(15);
    EXPECT_EQ(network.Count(SavePath), 0);
}

}  // namespace
}  // namespace online
