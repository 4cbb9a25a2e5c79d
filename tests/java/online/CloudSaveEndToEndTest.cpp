// End to end: cloud save between the game's player record and the real game server, signed in with
// ID tokens of the real development identity provider. Built when the server and its development
// services are part of the build.
#if defined(QUILLORY_DEVSERVICES_EXE) && defined(QUILLORY_SERVER_EXE)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/storage/MemoryCredentialStore.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "game/online/MireloCloudSaveAdapter.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/views/HomeViewController.h"
#include "game/views/ViewManager.h"
#include "java/support/ChildProcess.h"
#include "java/support/LoopbackServices.h"
#include "online/application/bootstrap/GoogleSdkBootstrapFlow.h"
#include "online/application/bootstrap/GoogleSdkRuntime.h"
#include "online/application/flow/CloudSyncFlow.h"
#include "online/application/flow/RedeemFlow.h"
#include "online/application/login/LoginLegalConsentStore.h"
#include "online/cloudsave/CloudSaveService.h"
#include "online/giftcode/GiftCodeRedeemService.h"
#include "online/giftcode/GiftCodeView.h"
#include "online/server/GameServerApi.h"
#include "online/support/BootstrapFakes.h"
#include "online/support/ImportsSetUp.h"
#include "online/support/OnlineTestHost.h"
#include "support/SecretsUsed.h"

namespace online {
namespace {

// Handed to the identity provider at start-up and again as client_id with each token request, and
// to the game server, so the three agree on whom a token is for.
constexpr const char* WebClient = "quillory-cloud-e2e-web-client";
constexpr const char* AppId = "quillory-cloud-e2e";
// A test-only secret for a throwaway server on loopback.
constexpr const char* AppSecret = "cloud-e2e-secret-5d1f0a9b7c3e";

// One installation of the game: its own preferences (player record, session) and credential store.
struct Profile {
    // The session below is built on references to these two stores, so they have to be declared
    // before it: members are constructed in this order and destroyed in reverse.
    engine::MemoryPreferences preferences;
    engine::MemoryCredentialStore credentials;
    JwtSession session{preferences, credentials};
};

// Tests here talk to the server in two ways: directly, through a GameServerApi built on a
// profile's session, or through the game's own start-up after StartOnlineWith(). Use() decides
// which profile holds the player record, and is separate from SignIn(), which changes just the
// session of the profile it is given.
class CloudSaveEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::testing::recordSecretUsed(AppSecret);
        // The game's own start-up runs offline here: this test drives the service itself.
        OnlineImports offline;
        // An engaged but empty configuration, replaced later by StartOnlineWith() in the tests
        // that want the game itself online.
        offline.config = GoogleSdkLocalConfig{};
        testing::SetServices(net.world.world(), std::move(offline));
        char pattern[] = "/tmp/quillory-cloud-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The game server is started with the address of the development services, so these have
        // to be up first.
        devUrl = engine::java::testing::StartDevServices(devservices, folder, WebClient);
        ASSERT_FALSE(devUrl.empty()) << "the development services did not start";
        const int serverPort =
            engine::java::testing::StartGameServer(server, folder, devUrl, AppId, AppSecret, WebClient);
        ASSERT_GT(serverPort, 0) << "the game server did not start";
        // Filled in once the port is known. The web client id is left out here, because the direct
        // API calls do not need it; StartOnlineWith() adds it to its own copy.
        localConfig.gameServerBaseUrl = "http://127.0.0.1:" + std::to_string(serverPort);
        localConfig.appId = AppId;
        localConfig.appSecret = AppSecret;
        localConfig.timeoutSeconds = 10;
        net.host->object().setPersistent(true);  // survives the game's scene loads
    }

    // Installs the game and steps frames until its home view shows, at most a minute of wall time
    // (the start-up waits for the billing stand-in, which answers from its own thread).
    Quillory::HomeViewController* StartGameAtHome() {
        // Services and the profile in use have to be set before this call, since the start-up
        // reads them as it runs.
        Quillory::GameSetup::Install(net.world.world());
        Quillory::HomeViewController* home = nullptr;
        // The view is looked up only once the manager reports home as active, so a home view that
        // exists but is not yet shown does not end the wait. On a timeout the result stays null,
        // which the callers assert on.
        net.StepUntil(
            [&] {
                auto* views = Quillory::ViewManager::Instance();
                if (views && views->ActiveViewType() == Quillory::ViewType::HOME_VIEW)
                    home = net.world->findComponent<Quillory::HomeViewController>();
                return home != nullptr;
            },
            60.0);
        return home;
    }
    void TearDown() override {
        // The record caches are static and would otherwise carry this test's progress into the
        // next one.
        Quillory::PlayerDataHandler::ResetCaches();
        server.stop();
        devservices.stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Makes `profile` the running installation (its preferences hold the player record).
    void Use(Profile& profile) {
        // The new preferences go in first and the caches are dropped last, so the next read of the
        // player record comes from `profile`. The world holds a forwarder to the profile's
        // preferences and not a copy, so the profile must live as long as the game uses it.
        auto& world = net.world.world();
        world.services().set<engine::Preferences>(
            std::make_unique<ForwardingPreferences>(profile.preferences));
        Quillory::PlayerDataHandler::SetStore(nullptr);
        Quillory::PlayerDataHandler::ResetCaches();
    }

    // An ID token of the identity provider for `account`, bound to `nonce`.
    std::string IdToken(const std::string& account, const std::string& nonce) {
        // The nonce is part of what the token is bound to, so the caller must hand the same one to
        // the game server together with the token.
        engine::testing::recordSecretUsed(nonce);
        NetworkRequest token;
        token.Url = devUrl + "/idp/token";
        token.Method = "POST";
        token.TimeoutSeconds = 10;
        token.Headers = {{"Content-Type", "application/json"}};
        token.Body = nlohmann::json{{"account", account}, {"nonce", nonce}, {"client_id", WebClient}}.dump();
        const auto answer = net.Exchange(token, 10.0);
        // A fatal assertion cannot be used in a function that returns a value, so failures are
        // recorded here and the caller checks for an empty token.
        EXPECT_TRUE(answer && answer->Success) << (answer ? answer->Body : "no answer");
        const std::string idToken =
            answer ? nlohmann::json::parse(answer->Body, nullptr, false).value("id_token", "") : "";
        EXPECT_FALSE(idToken.empty());
        engine::testing::recordSecretUsed(idToken);
        return idToken;
    }

    // Signs `profile` in as `account` through the identity provider and the game server.
    void SignIn(Profile& profile, const std::string& account) {
        // The fresh request id makes the nonce differ between two sign-ins of the same account.
        const std::string nonce = "nonce-" + account + "-" + GameServerApi::NewRequestId();
        const std::string idToken = IdToken(account, nonce);
        ASSERT_FALSE(idToken.empty());

        GameServerApi api(localConfig, *net.client, profile.session);
        std::optional<ServiceResult<AuthResponseData>> auth;
        api.AuthenticateWithGoogle(net.host, {idToken, nonce, account, true},
                                   [&](const auto& r) { auth = r; });
        // The callback writes to a local variable, so frames are stepped here until it has run.
        ASSERT_TRUE(net.StepUntil([&] { return auth.has_value(); }, 15.0));
        ASSERT_TRUE(auth->Success && auth->Data) << auth->ErrorMessage << " " << auth->RawBody;
        // This is what makes the profile signed in: later API objects built on its session send
        // the token stored here.
        profile.session.UpdateFromAuth(&*auth->Data);
        ASSERT_TRUE(profile.session.HasValidToken());
        engine::testing::recordSecretUsed(profile.session.Token);
    }

    // The terms the server shows at sign-in, accepted on `profile`'s device.
    void AcceptTheServersTerms(Profile& profile) {
        // Works before sign-in, as the player sees the terms first. SetAccepted() is given no
        // profile, so callers run Use() on the same profile beforehand.
        GameServerApi api(localConfig, *net.client, profile.session);
        std::optional<ServiceResult<LoginLegalBundleResponseData>> bundle;
        api.GetLoginLegalBundle(net.host, "en-US", [&](const auto& r) { bundle = r; });
        ASSERT_TRUE(net.StepUntil([&] { return bundle.has_value(); }, 15.0));
        ASSERT_TRUE(bundle->Success && bundle->Data) << bundle->ErrorMessage;
        LoginLegalConsentStore::SetAccepted(&*bundle->Data, true);
    }
    // The platform's next silent sign-in answers with a real ID token of `account`.
    void QueueSignIn(testing::ScriptedLogin& login, const std::string& account) {
        // The token is fetched now and not when the game asks, so one call covers one silent
        // sign-in and has to come before the start or switch that uses it.
        PlatformSignInResult r;
        r.Success = true;
        r.Nonce = "nonce-" + account + "-" + GameServerApi::NewRequestId();
        // The nonce must already be set, because the token is requested for it.
        r.IdToken = IdToken(account, r.Nonce);
        r.DisplayName = account;
        login.silent.push_back(r);
    }
    // The game's own start-up goes online against the test's server, signing in through `login`.
    void StartOnlineWith(testing::ScriptedLogin& login) {
        // Takes the place of the offline services from SetUp() and has to run before
        // StartGameAtHome().
        OnlineImports online;
        online.config = localConfig;
        online.config->googleWebClientId = WebClient;
        // The flow owns the small wrapper made here while the test keeps `login`, so it can queue
        // more answers and read the call count later.
        online.loginProvider = [&login](const GoogleSdkLocalConfig&) -> std::unique_ptr<ILoginProvider> {
            return std::make_unique<testing::LoginPassThrough>(login);
        };
        testing::SetServices(net.world.world(), std::move(online));
    }

    // The document stored on the server for this app, read through `profile`'s session.
    std::optional<GameCloudSaveData> ServerCopy(Profile& profile) { return ServerCopy(profile.session); }
    // Taking the session itself lets a test read through the game's own signed-in session, without
    // another sign-in.
    std::optional<GameCloudSaveData> ServerCopy(JwtSession& session) {
        GameServerApi api(localConfig, *net.client, session);
        std::optional<ServiceResult<CloudSaveLoadData>> loaded;
        api.LoadCloudData(net.host, localConfig.GetCloudSaveKey(), [&](const auto& r) { loaded = r; });
        // A timeout is recorded as a failure, so it cannot pass for "nothing stored" in a test
        // that expects an empty result.
        EXPECT_TRUE(net.StepUntil([&] { return loaded.has_value(); }, 15.0));
        if (!loaded || !loaded->Success || !loaded->Data)
            return std::nullopt;
        std::string error;
        // A document that cannot be parsed also gives an empty result if FromJsonText() returns
        // one; its error text is not passed on.
        return GameCloudSaveData::FromJsonText(loaded->Data->value, error);
    }

    // A first-run record with the coins given and both level fields moved together.
    static Quillory::PlayerData Record(int level, int coins) {
        Quillory::PlayerData d = Quillory::PlayerDataHandler::FirstRunData(coins);
        d.CurrentLevel = level;
        d.TargetLevel = level;
        return d;
    }

    // A preferences service that keeps its values in a profile that outlives the world's service.
    class ForwardingPreferences final : public engine::Preferences {
      public:
        // Holds a reference and owns nothing, so replacing the world's service drops the forwarder
        // while the values stay in the profile.
        explicit ForwardingPreferences(engine::Preferences& to) : to_(to) {}
        bool has(std::string_view key) const override { return to_.has(key); }
        std::optional<std::string> get(std::string_view key) const override { return to_.get(key); }
        void set(std::string_view key, std::string_view value) override { to_.set(key, value); }
        void remove(std::string_view key) override { to_.remove(key); }
        bool flush() override { return to_.flush(); }

      private:
        engine::Preferences& to_;
    };

    std::filesystem::path folder;
    engine::java::testing::ChildProcess devservices;
    engine::java::testing::ChildProcess server;
    std::string devUrl;
    GoogleSdkLocalConfig localConfig;
    // Declared last and so destroyed first, before the process handles and the configuration
    // above.
    testing::TransportHarness net;
};

TEST_F(CloudSaveEndToEndTest, TheLargerProgressWinsUploadsCoalesceAndASecondInstallGetsIt) {
    // The account's server copy: level 20, 1,200 coins, a star on level 2.
    Profile earlier;
    // Makes this profile the running one, so that nothing in the set-up of the server copy touches
    // the record of the install under test.
    Use(earlier);
    SignIn(earlier, "dev-alice");
    {
        GameCloudSaveData stored;
        stored.current_level = 20;
        stored.target_level = 20;
        stored.total_coins = 1200;
        stored.star_data = {{2, 2}};
        GameServerApi api(localConfig, *net.client, earlier.session);
        // Set from the result's success, so a refused save runs into the timeout and fails the
        // assertion.
        bool saved = false;
        api.SaveCloudData(net.host, {localConfig.GetCloudSaveKey(), stored.ToJsonText()},
                          [&](const auto& r) { saved = r.Success; });
        ASSERT_TRUE(net.StepUntil([&] { return saved; }, 15.0));
    }

    // This install: level 12, 940 coins, three stars on level 1.
    Profile first;
    Use(first);
    Quillory::PlayerData local = Record(12, 940);
    local.ListStarData = {{1, 3}};
    // Written after Use(), so it lands in this install's preferences, and before the sync that has
    // to merge it.
    Quillory::PlayerDataHandler::SaveData(local);
    SignIn(first, "dev-alice");

    GameServerApi api(localConfig, *net.client, first.session);
    CloudSaveService service(api, std::make_shared<Quillory::MireloCloudSaveAdapter>(), localConfig);
    bool synced = false;
    service.TryInitialSync(net.host, [&] { synced = true; });
    ASSERT_TRUE(net.StepUntil([&] { return synced; }, 15.0));
    // Drops the cached record, so the getters show what the sync really stored.
    Quillory::PlayerDataHandler::ResetCaches();
    // The merge takes the larger number and does not add: 12 and 20 give 20, 940 and 1200 give
    // 1200. Stars are joined by level, so level 1 keeps the local three and level 2 comes from the
    // server.
    EXPECT_EQ(Quillory::PlayerDataHandler::GetCurrentLevel(), 20);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 1200);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetStar(1), 3);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetStar(2), 2);
    EXPECT_FALSE(service.IsSaving()) << "the first sync uploads nothing by itself";

    // The home view shows the merged progress.
    Quillory::HomeViewController* home = StartGameAtHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->currentLevelText() && home->totalCoinsText());
    EXPECT_NE(home->currentLevelText()->text.find("20"), std::string::npos) << home->currentLevelText()->text;
    EXPECT_NE(home->totalCoinsText()->text.find("1200"), std::string::npos) << home->totalCoinsText()->text;

    // A completed level uploads; three more triggers during that upload make exactly one more.
    engine::log::LogCapture log;
    // 1250 is the state the first upload is started for; 1300 is set while that upload is still
    // running.
    Quillory::PlayerDataHandler::UpdateTotalCoin(1250);
    service.SaveNow(net.host, "level_complete", true);
    // Without an upload in flight the next three triggers would prove nothing about being merged.
    ASSERT_TRUE(service.IsSaving());
    Quillory::PlayerDataHandler::UpdateTotalCoin(1300);
    service.SaveNow(net.host, "ingame_home", true);
    service.SaveNow(net.host, "purchase_completed", true);
    service.MarkDirty(net.host, "changed", true);
    // IsSaving() has to cover the queued follow-up as well, as the count below includes it.
    ASSERT_TRUE(net.StepUntil([&] { return !service.IsSaving(); }, 20.0));
    int uploads = 0;
    for (const auto& line : log.lines())
        uploads += line.text.find("request method=POST") != std::string::npos &&
                   line.text.find("/api/v1/gamedata/save") != std::string::npos;
    // Four triggers were given: the first starts an upload, and the other three share the second.
    EXPECT_EQ(uploads, 2);
    const auto copy = ServerCopy(first);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->current_level, 20);
    EXPECT_EQ(copy->total_coins, 1300) << "the second upload carries the progress as it was then";
    // The comparison includes the order, so the stars are expected sorted by level, whichever side
    // they came from.
    EXPECT_EQ(copy->star_data, (std::vector<MireloCloudStarData>{{1, 3}, {2, 2}}))
        << "the server copy is updated";

    // A second install on the same account starts from the first-run record and gets the same.
    Profile second;
    Use(second);
    // 500 coins and first-run levels are below the server copy in each value checked, so the
    // results can only come from the server.
    Quillory::PlayerDataHandler::SaveData(Quillory::PlayerDataHandler::FirstRunData(500));
    SignIn(second, "dev-alice");
    GameServerApi api2(localConfig, *net.client, second.session);
    CloudSaveService service2(api2, std::make_shared<Quillory::MireloCloudSaveAdapter>(), localConfig);
    // Reused from the first sync and still true; left so, the wait would end at once.
    synced = false;
    service2.TryInitialSync(net.host, [&] { synced = true; });
    ASSERT_TRUE(net.StepUntil([&] { return synced; }, 15.0));
    Quillory::PlayerDataHandler::ResetCaches();
    EXPECT_EQ(Quillory::PlayerDataHandler::GetCurrentLevel(), 20);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 1300);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetStar(1), 3);
    EXPECT_EQ(Quillory::PlayerDataHandler::GetStar(2), 2);

    // Another account sees none of it.
    Profile stranger;
    Use(stranger);
    SignIn(stranger, "dev-bob");
    // Read with a session of its own under the same app id and save key, so the account is the one
    // thing that differs.
    EXPECT_FALSE(ServerCopy(stranger)) << "nothing is stored for another account";
}

TEST_F(CloudSaveEndToEndTest, AGiftCodeMadeOnTheServerIsClaimedOnceFromTheHomeView) {
    // The server's command line writes the code straight into the database file the running server
    // uses. The single quotes keep the shell from touching the JSON and the path.
    const std::string add = std::string("'") + QUILLORY_SERVER_EXE + "' codes add NEWSLETTER-7 --reward " +
                            R"('{"rewards":{"coins":150,"hammer":2}}' --db 'sqlite:)" +
                            (folder / "server.sqlite").string() + "' > /dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0);

    Profile player;
    Use(player);
    Quillory::PlayerDataHandler::SaveData(Quillory::PlayerDataHandler::FirstRunData(500));
    SignIn(player, "dev-carol");
    // Shared, because the backend's callback below keeps a copy and may be called long after this
    // line.
    auto api = std::make_shared<GameServerApi>(localConfig, *net.client, player.session);
    std::vector<std::string> saves;
    // The game runs offline in this test, so the gift code service has no online flow behind it.
    // These callbacks put the real server there instead.
    auto& backend = GiftCodeRedeemService::CurrentBackend();
    backend.redeemDetailed = [this, api](const std::string& code, GiftCodeRedeemService::RedeemCallback cb) {
        api->Redeem(net.host, {code}, std::move(cb));
        // Tells the service that the request was taken on; the outcome arrives later through `cb`.
        return true;
    };
    // Records just the reason, so the test sees that a save was asked for without one being sent.
    backend.saveCloudSaveNow = [&saves](std::string_view reason) { saves.emplace_back(reason); };

    Quillory::HomeViewController* home = StartGameAtHome();
    ASSERT_NE(home, nullptr);
    engine::Object* entry = home->object().find("BottomPanel/GiftCodeButton");
    ASSERT_NE(entry, nullptr);
    entry->getComponent<engine::ui::Button>()->click();
    // Gives the dialog time to open before it is looked up.
    net.world.frames(2);
    GiftCodeView* view = GiftCodeView::Instance();
    ASSERT_NE(view, nullptr);

    engine::log::LogCapture log;
    auto claim = [&](const std::string& typed) {
        view->Input()->setText(typed);
        view->ClaimButton()->click();
        // An entry refused locally, such as a blank one, starts no request, and the wait then ends
        // straight away.
        EXPECT_TRUE(net.StepUntil([&] { return !view->IsRedeeming(); }, 15.0));
        net.world.frame();
    };
    // The spaces around the code must be trimmed before it is sent, or it would not match the one
    // added above.
    claim("  NEWSLETTER-7 ");
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coins x150, Hammer x2"));
    EXPECT_EQ(saves, std::vector<std::string>{"gift_code_reward"});
    Quillory::PlayerDataHandler::ResetCaches();
    // The first-run 500 plus 150 from the code.
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 650);
    // The first-run record has one hammer, and the code adds two.
    EXPECT_EQ(Quillory::PlayerDataHandler::GetHammerCount(), 3);

    claim("NEWSLETTER-7");
    EXPECT_TRUE(log.contains("OnlineToast: You have already redeemed this gift code."));
    claim("   ");
    EXPECT_TRUE(log.contains("OnlineToast: Please enter a gift code."));
    Quillory::PlayerDataHandler::ResetCaches();
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 650) << "granted once";

    // Keys by item id, by synonym and padded, listed in the order the code's reward was written
    // (the server keeps it); a blank key names nothing.
    const std::string byId = std::string("'") + QUILLORY_SERVER_EXE + "' codes add SPRING-3 --reward " +
                             R"('{"rewards":{"saw":1," 1 ":5,"gold":2,"  ":9}}' --db 'sqlite:)" +
                             (folder / "server.sqlite").string() + "' > /dev/null";
    ASSERT_EQ(std::system(byId.c_str()), 0);
    claim("SPRING-3");
    // "gold" and the padded id 1 both mean coins, so 5 and 2 are shown as one entry of 7, at the
    // place where the first of them stood. The 9 under the blank key appears nowhere.
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Saw x1, Coins x7"));
    Quillory::PlayerDataHandler::ResetCaches();
    // 650 from before plus 7; the 9 under the blank key would have made it 666.
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 657);

    GiftCodeView::CloseView();
    // The backend is shared beyond this test, and its callbacks refer to the fixture and to the
    // local list of saves, so it is emptied before they go away.
    GiftCodeRedeemService::CurrentBackend() = {};
}

TEST_F(CloudSaveEndToEndTest, TheGamesOwnStartUpSyncsAndAGiftCodeGoesUpThroughTheFlow) {
    // The account's server copy: level 20, 1,200 coins.
    {
        Profile earlier;
        Use(earlier);
        SignIn(earlier, "dev-alice");
        GameCloudSaveData stored;
        stored.current_level = 20;
        stored.target_level = 20;
        stored.total_coins = 1200;
        GameServerApi api(localConfig, *net.client, earlier.session);
        bool saved = false;
        api.SaveCloudData(net.host, {localConfig.GetCloudSaveKey(), stored.ToJsonText()},
                          [&](const auto& r) { saved = r.Success; });
        ASSERT_TRUE(net.StepUntil([&] { return saved; }, 15.0));
    }
    const std::string add = std::string("'") + QUILLORY_SERVER_EXE + "' codes add NEWSLETTER-9 --reward " +
                            R"('{"rewards":{"coins":150}}' --db 'sqlite:)" +
                            (folder / "server.sqlite").string() + "' > /dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0);

    // This install: level 12, 940 coins, the terms of the server already accepted, and a platform
    // sign-in that answers with a real ID token of the same account.
    Profile install;
    Use(install);
    Quillory::PlayerDataHandler::SaveData(Record(12, 940));
    // With consent stored, the start can take the silent sign-in and needs no screen.
    AcceptTheServersTerms(install);
    testing::ScriptedLogin login;
    // A single answer is queued, which is enough because the start should ask the platform once.
    QueueSignIn(login, "dev-alice");
    StartOnlineWith(login);

    // The start-up signs in, syncs and enters home with the larger progress.
    Quillory::HomeViewController* home = StartGameAtHome();
    ASSERT_NE(home, nullptr);
    // One call shows that the start-up neither skipped the platform nor asked it again.
    EXPECT_EQ(login.silentCalls, 1);
    ASSERT_TRUE(GoogleSdkRuntime::CanUseOnlineFeatures());
    engine::testing::recordSecretUsed(GoogleSdkRuntime::BootstrapFlow()->Session()->Token);
    Quillory::PlayerDataHandler::ResetCaches();
    EXPECT_EQ(Quillory::PlayerDataHandler::GetCurrentLevel(), 20);
    // The server's 1200 wins over the local 940, and home is reached after the sync, so the view
    // already shows it.
    EXPECT_EQ(Quillory::PlayerDataHandler::GetTotalCoin(), 1200);
    EXPECT_NE(home->currentLevelText()->text.find("20"), std::string::npos) << home->currentLevelText()->text;
    EXPECT_NE(home->totalCoinsText()->text.find("1200"), std::string::npos) << home->totalCoinsText()->text;

    // A gift code through the dialog, the runtime and the flow; its grant is uploaded at once.
    home->object().find("BottomPanel/GiftCodeButton")->getComponent<engine::ui::Button>()->click();
    net.world.frames(2);
    GiftCodeView* view = GiftCodeView::Instance();
    ASSERT_NE(view, nullptr);
    engine::log::LogCapture log;
    auto claim = [&](const std::string& typed) {
        view->Input()->setText(typed);
        view->ClaimButton()->click();
        EXPECT_TRUE(net.StepUntil([&] { return !view->IsRedeeming(); }, 15.0));
    };
    claim("NEWSLETTER-9");
    EXPECT_TRUE(log.contains("OnlineToast: Redeemed successfully: Coins x150"));
    CloudSaveService* cloud = GoogleSdkRuntime::BootstrapFlow()->CloudSync().Service();
    ASSERT_NE(cloud, nullptr);
    // Both flags are needed: a change can be marked dirty before its upload has begun, and then
    // IsSaving() alone would end the wait too early.
    EXPECT_TRUE(net.StepUntil([&] { return !cloud->IsSaving() && !cloud->IsDirty(); }, 15.0));
    // Read through the game's own session, which avoids a second sign-in for the account.
    const auto copy = ServerCopy(*GoogleSdkRuntime::BootstrapFlow()->Session());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->current_level, 20);
    // The synced 1200 plus the gift of 150. A total of 1090 would mean that the gift was added to
    // the old local 940.
    EXPECT_EQ(copy->total_coins, 1350) << "the server copy carries the merged progress and the gift";
    claim("NEWSLETTER-9");
    EXPECT_TRUE(log.contains("OnlineToast: You have already redeemed this gift code."));
    GiftCodeView::CloseView();
}

// Two accounts take turns on one device through the game's own start-up, sign-out and sign-in:
// each finds its own progress, and neither server copy ever carries the other's.
TEST_F(CloudSaveEndToEndTest, TwoAccountsOnOneDeviceKeepTheirOwnProgressBothWays) {
    Profile device;
    Use(device);
    // Accepted once for the device; both accounts then sign in silently.
    AcceptTheServersTerms(device);
    testing::ScriptedLogin login;
    auto signInAs = [&](const std::string& account) { QueueSignIn(login, account); };
    StartOnlineWith(login);
    // Taken from the adapter's own list, so the product is one that cloud save knows.
    const std::string product = *Quillory::MireloCloudSaveAdapter::KnownProductIds().begin();

    // Asked for on each use instead of keeping a pointer across the account switches.
    auto flow = [] { return GoogleSdkRuntime::BootstrapFlow(); };
    // Home may still be showing for the account that just left, so being at home is not enough:
    // the user id must differ from the previous one too. The first start passes an empty id.
    auto atHomeAs = [&](const std::string& previousUser) {
        return net.StepUntil(
            [&] {
                auto* views = Quillory::ViewManager::Instance();
                return flow() && flow()->IsBootstrapCompleted() && flow()->CanUseOnlineFeatures() &&
                       flow()->Session()->UserId != previousUser && views &&
                       views->ActiveViewType() == Quillory::ViewType::HOME_VIEW;
            },
            60.0);
    };
    auto uploaded = [&] {
        // Asks for a save and waits until nothing is running or pending, so a server copy read
        // afterwards holds the current record. The result is false if there is no cloud save
        // service.
        GoogleSdkRuntime::SaveCloudSaveNow("level_complete");
        CloudSaveService* cloud = flow()->CloudSync().Service();
        return cloud && net.StepUntil([&] { return !cloud->IsSaving() && !cloud->IsDirty(); }, 15.0);
    };
    auto switchTo = [&](const std::string& account) {
        // The answer is queued before the switch, because the platform is asked for the next
        // account while the switch runs.
        signInAs(account);
        // Copied before the switch changes the session; atHomeAs() needs it to recognise the new
        // account.
        const std::string before = flow()->Session()->UserId;
        std::optional<bool> switched;
        GoogleSdkRuntime::SwitchAccount([&](bool ok, const std::string&) { switched = ok; });
        EXPECT_TRUE(net.StepUntil([&] { return switched.has_value(); }, 15.0));
        EXPECT_TRUE(switched.value_or(false));
        EXPECT_TRUE(atHomeAs(before)) << "home again as " << account;
        engine::testing::recordSecretUsed(flow()->Session()->Token);
        Quillory::PlayerDataHandler::ResetCaches();
        return flow()->Session()->UserId;
    };
    using Quillory::PlayerDataHandler;
    // One expected state, compared with both the local record and the server copy. The vectors are
    // compared in order.
    struct Seen {
        int level, coins, saws, hammers;
        std::vector<MireloCloudStarData> stars;
        std::vector<std::string> products;
    };
    auto expectRecord = [&](const Seen& e) {
        PlayerDataHandler::ResetCaches();
        EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), e.level);
        EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), e.coins);
        EXPECT_EQ(PlayerDataHandler::GetSawCount(), e.saws);
        EXPECT_EQ(PlayerDataHandler::GetHammerCount(), e.hammers);
        std::vector<MireloCloudStarData> stars;
        // The local record has its own star type, so the entries are converted before they are
        // compared with the cloud type.
        for (const auto& s : PlayerDataHandler::LoadData().ListStarData)
            stars.push_back({s.Level, s.Star});
        EXPECT_EQ(stars, e.stars);
        EXPECT_EQ(PlayerDataHandler::LoadData().ListPurchasedProduct, e.products);
    };
    auto expectCopy = [&](const std::optional<GameCloudSaveData>& copy, const Seen& e) {
        // Ends this lambda alone; the test goes on, with the failure recorded.
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->current_level, e.level);
        EXPECT_EQ(copy->total_coins, e.coins);
        EXPECT_EQ(copy->saw_count, e.saws);
        EXPECT_EQ(copy->hammer_count, e.hammers);
        EXPECT_EQ(copy->star_data, e.stars);
        EXPECT_EQ(copy->purchased_products, e.products);
    };
    // Reads an account's server copy through a sign-in of its own.
    auto copyOf = [&](const std::string& account) {
        // Use() is not called for this profile, so the reading sign-in leaves the device's
        // preferences and the game's session as they are.
        Profile reader;
        SignIn(reader, account);
        return ServerCopy(reader);
    };

    // Alice plays: level 4, 582 coins, stars, tools and a product.
    signInAs("dev-alice");
    ASSERT_NE(StartGameAtHome(), nullptr);
    ASSERT_TRUE(atHomeAs(""));
    engine::testing::recordSecretUsed(flow()->Session()->Token);
    const std::string alice = flow()->Session()->UserId;
    PlayerDataHandler::UpdateCurrentLevel(4);
    PlayerDataHandler::UpdateTargetLevel(4);
    PlayerDataHandler::UpdateTotalCoin(582);
    PlayerDataHandler::UpdateStar(1, 3);
    PlayerDataHandler::UpdateStar(2, 2);
    // The tool counters add, unlike coins and levels, which are set: 1 saw from the first run plus
    // 4 makes the 5 expected below.
    PlayerDataHandler::UpdateSawCount(4);
    PlayerDataHandler::UpdatePurchasedProduct(product);
    ASSERT_TRUE(uploaded());
    // Level 4, 582 coins, 5 saws and the one untouched hammer of the first run.
    const Seen alices{4, 582, 5, 1, {{1, 3}, {2, 2}}, {product}};
    expectCopy(copyOf("dev-alice"), alices);

    // Carol on the same device starts from her own defaults and keeps her own progress.
    const std::string carol = switchTo("dev-carol");
    ASSERT_NE(carol, alice);
    // First-run values throughout, with no stars and no products: whatever Alice left on the
    // device would show up here, her 582 coins or her purchase included.
    const Seen fresh{1, PlayerDataHandler::FirstRunData().TotalCoins, 1, 1, {}, {}};
    expectRecord(fresh);
    PlayerDataHandler::UpdateCurrentLevel(2);
    PlayerDataHandler::UpdateTargetLevel(2);
    PlayerDataHandler::UpdateTotalCoin(610);
    PlayerDataHandler::UpdateStar(1, 1);
    // Added to the first-run hammer, which gives the 3 expected below.
    PlayerDataHandler::UpdateHammerCount(2);
    ASSERT_TRUE(uploaded());
    const Seen carols{2, 610, 1, 3, {{1, 1}}, {}};
    expectCopy(copyOf("dev-carol"), carols);
    // Carol's upload came from the same device, so Alice's copy is read again to show that it went
    // to Carol's account alone.
    expectCopy(copyOf("dev-alice"), alices);

    // Back to Alice: her progress is where she left it; Carol's stays hers.
    ASSERT_EQ(switchTo("dev-alice"), alice);
    expectRecord(alices);
    // Uploads once more after the return, as a record mixed up by the switch would reach the
    // server at this point.
    ASSERT_TRUE(uploaded());
    expectCopy(copyOf("dev-alice"), alices);
    expectCopy(copyOf("dev-carol"), carols);

    // And to Carol once more.
    ASSERT_EQ(switchTo("dev-carol"), carol);
    // The second return checks the other direction: Carol's 610 coins and 3 hammers must have
    // outlasted Alice's turn.
    expectRecord(carols);
    ASSERT_TRUE(uploaded());
    expectCopy(copyOf("dev-carol"), carols);
    // Last look at the account that is not signed in, after the final upload from this device.
    expectCopy(copyOf("dev-alice"), alices);
}

}  // namespace
}  // namespace online
#endif
