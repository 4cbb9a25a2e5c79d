// The start-up and the long-lived services: the player record on first and later starts, the hand
// over to the home view, the single service registry, the daily notification and the rate link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/notifications/LocalNotifications.h"
#include "engine/system/LinkOpener.h"
#include "game/online/MireloOnlineBootstrapper.h"
#include "game/progress/CoinManager.h"
#include "game/scenes/GameFixture.h"
#include "game/scenes/HomeManager.h"
#include "game/services/NotificationManager.h"
#include "game/services/ServicesManager.h"
#include "game/services/ShareManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/SettingPanelController.h"

namespace Quillory {
namespace {

class StartupTest : public testing::GameFixture {
  protected:
    // The cast holds only while the world's LocalNotifications service is the recording one; with
    // another implementation installed, reading `calls` or `channels` through it would be
    // undefined behaviour.
    engine::RecordingNotifications& notifications() {
        return static_cast<engine::RecordingNotifications&>(
            world().services().get<engine::LocalNotifications>());
    }
};

// The record is checked straight after start(), before the test steps any time of its own; the
// label is read only after a further second, when the home view has had frames to fill it.
TEST_F(StartupTest, FirstStartCreatesTheRecordBeforeAnyViewReadsIt) {
    ASSERT_FALSE(PlayerDataHandler::HasData());
    start();
    ASSERT_TRUE(PlayerDataHandler::HasData());
    const PlayerData d = PlayerDataHandler::LoadData();
    EXPECT_EQ(d.CurrentLevel, 1);
    EXPECT_EQ(d.TargetLevel, 1);
    EXPECT_EQ(d.TotalCoins, CoinManager::Instance()->initialCoins);
    // Only the total is fixed: moving one of the five tools from one kind to another still passes.
    EXPECT_EQ(d.SawCount + d.HammerCount + d.KeyCount + d.CoolerCount + d.MagnetCount, 5);
    EXPECT_EQ(world().targetFrameRate(), 60);
    sw.seconds(1.0);
    EXPECT_EQ(views().HomeViewController()->currentLevelText()->text, "Level: 1");
}

// The raw stored string is compared, not single fields, so a record saved again with any
// difference at all fails. Level 42 and 3 coins also differ from a new record, which a refill
// would therefore reveal.
TEST_F(StartupTest, ALaterStartLeavesTheStoredRecordAlone) {
    PlayerData d = PlayerDataHandler::FirstRunData(500);
    d.CurrentLevel = 42;
    d.TotalCoins = 3;
    d.SawCount = 0;
    storeRecord(d);
    const std::string before = prefs->getString(PlayerDataHandler::PLAYER_DATA);
    EXPECT_FALSE(HomeManager::EnsureTessivanePlayerData());
    start();
    sw.seconds(1.0);
    EXPECT_EQ(prefs->getString(PlayerDataHandler::PLAYER_DATA), before);
}

// Both sources of the starting coins are tried in turn: no registry gives 500, and a registry
// whose coin manager says 750 gives 750.
TEST_F(StartupTest, FirstRecordTakesTheCoinManagersInitialCoinsOr500) {
    EXPECT_TRUE(HomeManager::EnsureTessivanePlayerData());
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 500);  // no registry yet

    // The stored string and the handler's caches go together, so that nothing of the 500-coin
    // record carries over into the second half of the test.
    prefs->remove(PlayerDataHandler::PLAYER_DATA);
    PlayerDataHandler::ResetCaches();
    // The amount is set before the record is made, because it is read at that moment; changing it
    // afterwards would leave the stored coins as they were.
    ServicesManager::Create(world())->CoinManager()->initialCoins = 750;
    EXPECT_TRUE(HomeManager::EnsureTessivanePlayerData());
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 750);
}

// loadNow builds the scene inside the call and leaves no current view; a single frame is then
// enough for the home view to be both active and current.
TEST_F(StartupTest, TheHomeViewIsShownOnTheFrameAfterTheHomeSceneIsBuilt) {
    GameSetup::Register(world());
    world().scenes().loadNow("Home");
    EXPECT_EQ(views().CurrentViewController(), nullptr);
    sw.frame();
    EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW);
    EXPECT_EQ(views().CurrentViewController(), views().View(ViewType::HOME_VIEW));
}

// With a null runner nothing can wait over frames, so the view manager has to exist before the
// call, and the view is checked without stepping a frame.
TEST_F(StartupTest, WithoutARunnerTheHomeViewIsShownAtOnce) {
    GameSetup::Register(world());
    world().createObject("ViewManager")->addComponent<ViewManager>();
    MireloOnlineBootstrapper::BeginFromHome(nullptr);
    EXPECT_EQ(views().CurrentViewController(), views().View(ViewType::HOME_VIEW));
}

// Adding the HomeManager is enough to begin the entry, as the test makes no call for it. Five
// frames pass without a view manager, and two frames after one appears the home view is up.
TEST_F(StartupTest, TheEntryWaitsForAViewManagerThatComesLater) {
    GameSetup::Register(world());
    auto* runner = world().createObject("Runner")->addComponent<HomeManager>();
    ASSERT_NE(runner, nullptr);
    sw.frames(5);
    ASSERT_EQ(ViewManager::Instance(), nullptr);
    world().createObject("ViewManager")->addComponent<ViewManager>();
    sw.frames(2);
    EXPECT_EQ(views().CurrentViewController(), views().View(ViewType::HOME_VIEW));
}

// Covers the three ways a second registry could arise: a component added by hand, another Create
// call, and a home scene loaded again.
TEST_F(StartupTest, ASecondRegistryDestroysItselfAndTheFirstStays) {
    ServicesManager* first = ServicesManager::Create(world());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->SoundManager(), nullptr);
    ASSERT_NE(first->CoinManager(), nullptr);
    ASSERT_NE(first->ShareManager(), nullptr);
    ASSERT_NE(first->NotificationManager(), nullptr);
    EXPECT_TRUE(first->object().persistent());

    // Held as a Ref because the component may already be destroyed when addComponent returns; the
    // Ref then tests false where a raw pointer would dangle.
    engine::Ref<ServicesManager> second =
        world().createObject("ServicesManager")->addComponent<ServicesManager>();
    EXPECT_FALSE(second);
    EXPECT_EQ(ServicesManager::Instance(), first);
    EXPECT_EQ(ServicesManager::Create(world()), first);
    // A count of one shows that the rejected registry left no notification manager of its own
    // behind, which would schedule everything twice.
    EXPECT_EQ(world().findComponents<NotificationManager>(true).size(), 1u);
    EXPECT_EQ(CoinManager::Instance(), first->CoinManager());

    // A reloaded home scene keeps the first registry too.
    start();
    world().scenes().loadNow("Home");
    EXPECT_EQ(ServicesManager::Instance(), first);
}

// The whole call list is compared, so the order counts too: both cancels come before the channel
// is registered.
TEST_F(StartupTest, NotificationsAreClearedAndTheChannelRegisteredAtCreation) {
    ServicesManager::Create(world());
    auto& n = notifications();
    EXPECT_EQ(n.calls, (std::vector<std::string>{"cancelAllDisplayed", "cancelAllScheduled",
                                                 "registerChannel:daily_notification_chanel_id"}));
    ASSERT_EQ(n.channels.size(), 1u);
    EXPECT_EQ(n.channels[0].name, "Daily Notification Channel");
    EXPECT_EQ(n.channels[0].description, "Generic Notifications");
    EXPECT_EQ(n.channels[0].importance, 3);
}

TEST_F(StartupTest, APauseClearsTheShownAndScheduledNotificationsBeforeSchedulingTheNext) {
    ServicesManager::Create(world());
    auto& n = notifications();
    // Creating the registry has already logged two cancels and a registration, which would
    // otherwise stand in front of the calls compared below.
    n.calls.clear();
    world().applicationPause.invoke(false);  // coming back does nothing
    EXPECT_TRUE(n.calls.empty());
    world().applicationPause.invoke(true);
    EXPECT_EQ(n.calls, (std::vector<std::string>{"cancelAllDisplayed", "cancelAllScheduled",
                                                 "schedule:daily_notification_chanel_id"}));
}

// The clock is pinned so that the due time can be compared exactly. The first pause would be due
// at 1,086,400 and the second at 1,091,400; only the second may remain.
TEST_F(StartupTest, TwoPausesLeaveOneNotificationDueADayAfterTheSecond) {
    ServicesManager::Create(world());
    engine::setUnixTimeOverride(1'000'000);
    world().applicationPause.invoke(true);
    world().applicationPause.invoke(false);  // back in front: nothing changes
    ASSERT_EQ(notifications().scheduled().size(), 1u);
    engine::setUnixTimeOverride(1'005'000);
    world().applicationPause.invoke(true);
    // The real clock is given back before the checks below, which read only what has already been
    // recorded.
    engine::setUnixTimeOverride(std::nullopt);

    const auto pending = notifications().scheduled();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].fireAt, 1'005'000 + 86'400);
    EXPECT_EQ(pending[0].channelId, "daily_notification_chanel_id");
    EXPECT_EQ(pending[0].title, "Hey. What's up !!!");
    EXPECT_EQ(pending[0].text, "Come back. There are new levels !!!");
    EXPECT_EQ(pending[0].smallIcon, "icon");
    EXPECT_EQ(pending[0].largeIcon, "icon");
}

TEST_F(StartupTest, TheRateButtonOpensTheConfiguredStoreLink) {
    // Put in place before start(), so the share manager finds this link whenever it reads its
    // configuration.
    world().resources().addOverride(ShareManager::ConfigResource,
                                    R"({"appUrl": "https://example.org/app/quillory"})");
    start();
    sw.seconds(1.0);
    EXPECT_EQ(ServicesManager::Instance()->ShareManager()->AppUrl(), "https://example.org/app/quillory");
    tapView("HomeView/BottomPanel/SettingButton");
    // Gives the settings panel time to open before its rate button is tapped.
    sw.seconds(0.6);
    tapView("HomeView/SettingPanel/MainPanel/RateButton");
    auto& links = static_cast<engine::RecordingLinkOpener&>(world().services().get<engine::LinkOpener>());
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://example.org/app/quillory"});
    const auto played = audio->played();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().clip.path, "Audio/button");
}

// OpenAppUrl is called directly, without any view: its result must be false and the link opener
// must not have been asked.
TEST_F(StartupTest, WithoutALinkTheRateButtonOpensNothing) {
    world().resources().addOverride(ShareManager::ConfigResource, R"({"appUrl": ""})");
    ServicesManager* services = ServicesManager::Create(world());
    EXPECT_FALSE(services->ShareManager()->OpenAppUrl());
    auto& links = static_cast<engine::RecordingLinkOpener&>(world().services().get<engine::LinkOpener>());
    EXPECT_TRUE(links.opened().empty());
}

}  // namespace
}  // namespace Quillory
