/*
 * Checks how coin changes travel from a call on the manager to the stored record, the change event
 * and the caller's callback. A change without delay does all of this before the call returns; a
 * delayed one waits, is stored in one step and is then counted towards on screen over 0.25 s. The
 * tests step the clock frame by frame and compare the stored balance with the list of values the
 * event raised.
 */
#include "game/progress/CoinManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/MemoryPreferences.h"
#include "game/progress/PlayerDataHandler.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

// Frames of 1/16 s add up exactly, so each count-up frame below is known in advance.
class CoinManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerDataHandler::SetStore(&prefs);
        // A fixed balance of 500 is the base for the expected figures in this fixture's tests.
        PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData(500));
        coins = world->createObject("Services")->addComponent<CoinManager>();
        coins->TotalCoinChanged.add([this](int v) { shown.push_back(v); });
    }
    // The handler keeps a static pointer to this fixture's prefs, so it must be detached before
    // the members are destroyed.
    void TearDown() override { PlayerDataHandler::SetStore(nullptr); }

    engine::MemoryPreferences prefs;
    engine::testing::SteppedWorld world{1.0 / 16.0};
    CoinManager* coins = nullptr;
    std::vector<int> shown;
};

TEST_F(CoinManagerTest, ChangeWithoutDelayIsCompleteWhenTheCallReturns) {
    bool called = false;
    coins->AddTotalCoins(5, 0.0f, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 505);
    EXPECT_EQ(shown, std::vector<int>{505});

    coins->RemoveTotalCoins(600, 0.0f);  // no test of funds here; the balance reads at least 0
    EXPECT_EQ(coins->TotalCoins(), 0);
    EXPECT_EQ(shown, (std::vector<int>{505, 0}));
}

TEST_F(CoinManagerTest, DelayedSpendIsStoredAtOnceThenCountedDown) {
    coins->RemoveTotalCoins(100, 0.2f);
    world.frames(3);  // 0.1875 s: still waiting
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 500);
    EXPECT_TRUE(shown.empty());

    world.frame();  // 0.25 s: stored in one step, first eased value shown
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 400);
    // Three more frames finish the count and two spare ones show that nothing follows. At 1/16 s a
    // quarter of the time has gone, the easing gives 1 - 0.75 * 0.75 = 0.4375, and 500 - 43.75 =
    // 456.25 shows as 456.
    world.frames(5);
    // 500 - 100 * EaseOutQuad(t / 0.25) for t = 1/16, 2/16, 3/16, then the stored balance at 4/16.
    EXPECT_EQ(shown, (std::vector<int>{456, 425, 406, 400}));
}

TEST_F(CoinManagerTest, CountUpRoundsHalvesToEvenAndRunsTheCallbackWithTheLastValue) {
    int calls = 0;
    std::vector<int> seenAtCallback;
    // The list is copied inside the callback, so its equality with the final list proves that the
    // callback runs after the last value is raised. That value repeats 506 because 505.625 had
    // already rounded up to it.
    coins->AddTotalCoins(6, 0.1f, [&] {
        ++calls;
        seenAtCallback = shown;
    });
    world.frames(10);
    // 500 + 6 * 0.75 = 504.5 shows as 504.
    EXPECT_EQ(shown, (std::vector<int>{503, 504, 506, 506}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenAtCallback, shown);
}

TEST(CoinManagerFrameRateTest, CountUpAtSixtyFramesPerSecondTakesFifteenFrames) {
    engine::MemoryPreferences prefs;
    PlayerDataHandler::SetStore(&prefs);
    engine::testing::SteppedWorld sixty;  // 1/60 s frames do not add up to 0.25 exactly
    auto* manager = sixty->createObject("Services")->addComponent<CoinManager>();
    std::vector<int> values;
    manager->TotalCoinChanged.add([&](int v) { values.push_back(v); });
    manager->AddTotalCoins(30, 1.0f / 60.0f);
    sixty.frames(40);
    // A plain TEST has no TearDown, and a failing ASSERT below would return early, so the store is
    // detached first; otherwise the handler would keep a pointer to the local prefs.
    PlayerDataHandler::SetStore(nullptr);
    // If the summed frames fell short of 0.25 s at the fifteenth, one more value would be raised
    // and the size would be 16.
    ASSERT_EQ(values.size(), 15u);
    EXPECT_EQ(values.back(), 530);
    // Equal neighbours are allowed: the fourteenth value is 529.87, which shows as 530, the same
    // as the last.
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i - 1], values[i]);
}

TEST_F(CoinManagerTest, OverlappingChangesLoseNothing) {
    int done = 0;
    coins->AddTotalCoins(50, 0.1f, [&] { ++done; });
    coins->RemoveTotalCoins(30, 0.15f, [&] { ++done; });
    world.frame();
    coins->AddTotalCoins(5, 0.0f);
    world.frames(2);
    // This spend of one frame's delay lands while the two earlier changes are still being counted.
    // Each change has to apply to the balance stored at that moment, since one worked out at the
    // call would wipe out the others.
    coins->AddTotalCoins(7, 0.0625f, [&] { ++done; });
    world.frames(10);

    EXPECT_EQ(done, 3);
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 500 + 50 - 30 + 5 + 7);
    EXPECT_EQ(coins->TotalCoins(), 532);
    EXPECT_EQ(shown.back(), 532);
}

TEST_F(CoinManagerTest, ChangesWaitingWhenTheManagerStopsAreStoredNotLost) {
    coins->AddTotalCoins(40, 0.5f, [] { FAIL() << "the callback of a stopped count-up does not run"; });
    world.frame();
    // Deactivating stores the waiting 40 at once and raises the final balance, but drops the
    // callback.
    coins->object().setActive(false);
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 540);
    EXPECT_EQ(shown.back(), 540);

    // While inactive it cannot count up, so a delayed change is made at once.
    bool called = false;
    coins->RemoveTotalCoins(10, 0.2f, [&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(coins->TotalCoins(), 530);
    // More frames must not apply either change a second time.
    world.frames(20);
    EXPECT_EQ(coins->TotalCoins(), 530);
}

TEST_F(CoinManagerTest, NotifyAndCollectedCoinsRaiseTheirEvents) {
    PlayerDataHandler::UpdateTotalCoin(812);  // written straight to the store, as rewards do
    // A direct write to the store raises no event, so listeners learn of the new balance only
    // through this call.
    coins->NotifyTotalCoinsChanged();
    EXPECT_EQ(shown, std::vector<int>{812});

    std::vector<int> collected;
    coins->CollectedCoinChanged.add([&](int v) { collected.push_back(v); });
    coins->SetCollectedCoins(12);
    coins->SetCollectedCoins(0);
    EXPECT_EQ(collected, (std::vector<int>{12, 0}));
    EXPECT_EQ(coins->CollectedCoins(), 0);
    EXPECT_EQ(PlayerDataHandler::LoadData().TotalCoins, 812);
}

TEST_F(CoinManagerTest, FirstRunRecordTakesTheConfiguredInitialCoins) {
    coins->initialCoins = 250;
    EXPECT_EQ(PlayerDataHandler::FirstRunData().TotalCoins, 250);
    // SetUp has already saved a record, and the first-run one is written only when none exists.
    prefs.remove(PlayerDataHandler::PLAYER_DATA);
    EXPECT_TRUE(PlayerDataHandler::CreateFirstRunDataIfMissing());
    EXPECT_EQ(coins->TotalCoins(), 250);

    // Without a manager to supply the initial coins, the first-run record falls back to 500.
    coins->object().destroy();
    EXPECT_EQ(PlayerDataHandler::FirstRunData().TotalCoins, 500);
}

TEST_F(CoinManagerTest, ASecondCoinManagerDestroysItself) {
    auto* later = world->createObject("Services (2)")->addComponent<CoinManager>();
    EXPECT_EQ(CoinManager::Instance(), coins);
    EXPECT_TRUE(later->destroyed());
}

}  // namespace
}  // namespace Quillory
