// Messages the platform posts for the player (a damaged store set aside, progress that cannot be
// saved) are shown as floating messages over every screen, one after another, each only once;
// the one about damaged saved data waits for the start-up and says what it restored.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/storage/PlayerNotices.h"
#include "game/online/PlayerNoticeController.h"
#include "game/progress/PlayerDataHandler.h"
#include "online/application/loading/LoadingView.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// A store on a disk that can run full: values change in memory at once, and a flush writes every
// value to the disk unless it is full, when it writes nothing.
class FillingPreferences final : public engine::Preferences {
  public:
    bool has(std::string_view key) const override { return values.count(std::string(key)) > 0; }
    std::optional<std::string> get(std::string_view key) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void set(std::string_view key, std::string_view value) override { values[std::string(key)] = value; }
    void remove(std::string_view key) override { values.erase(std::string(key)); }
    bool flush() override {
        if (flushHeld())
            return true;
        if (!full)
            disk = values;
        return flushed(!full);
    }
    bool full = false;
    std::map<std::string, std::string> values, disk;
};

class PlayerNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerDataHandler::SetStore(nullptr);
        PlayerDataHandler::ResetCaches();
    }
    void TearDown() override {
        online::LoadingView::CloseView();
        PlayerDataHandler::ResetCaches();
    }
    engine::PlayerNotices& Notices() { return world->services().get<engine::PlayerNotices>(); }
    std::string Shown(PlayerNoticeController& c) {
        return c.MessageText() ? c.MessageText()->text : "<none>";
    }

    engine::testing::SteppedWorld world;
};

TEST_F(PlayerNoticeTest, EachMessageIsShownInTurnOnlyOnceAndInEveryScene) {
    Notices().post(engine::PlayerNotices::NotSaving);
    Notices().post(engine::PlayerNotices::CannotSaveNow);
    Notices().post(engine::PlayerNotices::NotSaving);  // one already waiting is not told twice
    PlayerNoticeController& notices = PlayerNoticeController::Ensure(world.world());
    EXPECT_EQ(&PlayerNoticeController::Ensure(world.world()), &notices) << "one controller";
    world.frame();
    EXPECT_EQ(Shown(notices), engine::PlayerNotices::NotSaving);
    // A scene change does not take the message or its controller away.
    world->scenes().registerScene("Elsewhere", [](engine::World&) {});
    world->scenes().loadNow("Elsewhere");
    world.seconds(PlayerNoticeController::ShowTime - 0.5);
    EXPECT_EQ(Shown(notices), engine::PlayerNotices::NotSaving);
    world.seconds(1.0);
    EXPECT_EQ(Shown(notices), engine::PlayerNotices::CannotSaveNow);
    world.seconds(PlayerNoticeController::ShowTime + 0.1);
    EXPECT_EQ(Shown(notices), "<none>");
    world.seconds(PlayerNoticeController::ShowTime * 2);
    EXPECT_EQ(Shown(notices), "<none>") << "nothing more to tell";
    EXPECT_TRUE(Notices().empty());
}

// A full disk during play: told once, the record kept in memory, and everything written at the next
// save point that succeeds; a later fault is told again.
TEST_F(PlayerNoticeTest, ProgressThatCannotBeSavedIsToldOnceAndWrittenWhenThereIsRoomAgain) {
    auto owned = std::make_unique<FillingPreferences>();
    FillingPreferences& store = *owned;
    world->services().set<engine::Preferences>(std::move(owned));
    Notices().watchSaving(store);
    PlayerNoticeController& notices = PlayerNoticeController::Ensure(world.world());
    PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData(500));
    world.frame();
    EXPECT_EQ(Shown(notices), "<none>");

    store.full = true;
    PlayerDataHandler::UpdateTotalCoin(650);
    PlayerDataHandler::UpdateCurrentLevel(4);
    PlayerDataHandler::UpdateStar(3, 2);
    world.frame();
    EXPECT_EQ(Shown(notices), engine::PlayerNotices::CannotSaveNow);
    world.seconds(PlayerNoticeController::ShowTime + 0.1);
    PlayerDataHandler::UpdateTotalCoin(700);
    world.seconds(PlayerNoticeController::ShowTime);
    EXPECT_EQ(Shown(notices), "<none>") << "told once while the disk stays full";
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 700) << "play goes on with the record in memory";

    store.full = false;
    PlayerDataHandler::UpdateSawCount(1);  // the next save point
    PlayerDataHandler::SetStore(nullptr);
    PlayerDataHandler::ResetCaches();
    engine::MemoryPreferences reread;
    for (const auto& [key, value] : store.disk)
        reread.set(key, value);
    PlayerDataHandler::SetStore(&reread);
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), 700);
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 4);
    EXPECT_EQ(PlayerDataHandler::GetSawCount(), 2);
    EXPECT_EQ(PlayerDataHandler::LoadData().ListStarData.size(), 1u);
    PlayerDataHandler::SetStore(nullptr);

    store.full = true;
    PlayerDataHandler::UpdateTotalCoin(710);
    world.frame();
    EXPECT_EQ(Shown(notices), engine::PlayerNotices::CannotSaveNow) << "a new fault is told again";
}

TEST_F(PlayerNoticeTest, DamagedSavedDataIsToldAfterTheStartUpWithWhatWasRestored) {
    struct Case {
        const char* name;
        int level, coins;
        const char* expected;
    };
    const Case cases[] = {
        {"restored from the account", 12, 1340,
         "Your saved progress on this device could not be read. It was restored from your account: level 12, "
         "1340 coins."},
        {"nothing to restore", 1, 500,
         "Your saved progress on this device could not be read, so a new game has started. The unreadable "
         "file was kept."},
    };
    PlayerNoticeController& notices = PlayerNoticeController::Ensure(world.world());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        PlayerDataHandler::ResetCaches();
        PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData(500));
        Notices().post(engine::PlayerNotices::DamagedProgress);
        // Behind the start-up's card the message waits, and the start-up restores the record.
        ASSERT_NE(online::LoadingView::OpenView(), nullptr);
        world.seconds(2.0);
        EXPECT_EQ(Shown(notices), "<none>");
        PlayerDataHandler::UpdateCurrentLevel(c.level);
        PlayerDataHandler::UpdateTotalCoin(c.coins);
        online::LoadingView::CloseView();
        world.frame();
        EXPECT_EQ(Shown(notices), c.expected);
        world.seconds(PlayerNoticeController::ShowTime + 0.1);
        EXPECT_EQ(Shown(notices), "<none>");
    }
}

// An unreadable player record (the store itself reads) is set aside with the same message.
TEST_F(PlayerNoticeTest, AnUnreadableRecordPostsTheDamagedDataMessage) {
    world->services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
    world->services().get<engine::Preferences>().set(PlayerDataHandler::PLAYER_DATA, "{not json");
    PlayerDataHandler::ResetCaches();
    EXPECT_EQ(PlayerDataHandler::GetTotalCoin(), PlayerDataHandler::FirstRunData().TotalCoins);
    EXPECT_EQ(Notices().take(), std::vector<std::string>{engine::PlayerNotices::DamagedProgress});
}

}  // namespace
}  // namespace Quillory
