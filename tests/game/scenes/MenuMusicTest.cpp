// The menus' music as a player hears it: home and the level map play the calm track at the stored
// music volume (silent at 0, still running), going from one to the other keeps it where it is, a
// level plays its own track, and leaving the level brings the calm one back. A start-up that goes
// straight into a level starts no menu music before the level's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/audio/RecordingAudio.h"
#include "game/online/MireloProjectStartupAdapter.h"
#include "game/play/IngameManager.h"
#include "game/scenes/GameFixture.h"
#include "game/scenes/MapManager.h"

namespace Quillory {
namespace {

const engine::AudioClip kCalm{"Audio/musicCalm"};

// One of the tracks the play scene draws from for a level of the first hundred.
bool IsLevelTrack(const engine::AudioClip& clip) {
    const IngameManager* play = IngameManager::Instance();
    return play && std::find(play->backgroundMusics.begin(), play->backgroundMusics.end(), clip) !=
                       play->backgroundMusics.end();
}

class MenuMusicTest : public testing::GameFixture, public ::testing::WithParamInterface<float> {
  protected:
    int musicStarts() const {
        int n = 0;
        for (const auto& p : audio->played())
            n += p.channel == engine::RecordingAudio::Channel::Music ? 1 : 0;
        return n;
    }
    void expectCalmAt(float volume, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(audio->musicClip(), kCalm);
        EXPECT_TRUE(audio->musicPlaying());
        EXPECT_TRUE(audio->musicLoops());
        EXPECT_FLOAT_EQ(audio->musicVolume(), volume);
    }
};

TEST_P(MenuMusicTest, HomeAndTheMapPlayTheCalmTrackAndALevelPlaysItsOwn) {
    const float volume = GetParam();
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    record.CurrentLevel = 3;
    record.WatchedTutorial = true;
    record.MusicValue = volume;
    storeRecord(record);
    start();
    sw.seconds(1.0);
    expectCalmAt(volume, "home");
    EXPECT_EQ(musicStarts(), 1);

    tapView("HomeView/PlayButton");
    runUntilScene("Level");
    sw.seconds(1.0);
    expectCalmAt(volume, "the map, from home");
    EXPECT_EQ(musicStarts(), 1) << "the track started again on the map";

    MapManager* map = MapManager::Instance();
    ASSERT_TRUE(map && map->currentItem);
    tap(screenOf(map->currentItem->object().position()));
    tapView("LevelView/ConfirmPanel/Card/StartButton");
    runUntilScene("Ingame");
    sw.seconds(1.0);
    ASSERT_NE(IngameManager::Instance(), nullptr);
    EXPECT_TRUE(IsLevelTrack(audio->musicClip())) << audio->musicClip().path;
    EXPECT_TRUE(audio->musicPlaying());
    EXPECT_EQ(musicStarts(), 2);

    tapView("IngameView/TopPanel/HomeButton");
    runUntilScene("Home");
    sw.seconds(1.0);
    expectCalmAt(volume, "home, from the level");
    tapView("HomeView/PlayButton");
    runUntilScene("Level");
    sw.seconds(1.0);
    expectCalmAt(volume, "the map, from home again");
}

INSTANTIATE_TEST_SUITE_P(StoredMusicVolume, MenuMusicTest, ::testing::Values(0.4f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& param) {
                             return param.param > 0.0f ? std::string("Audible") : std::string("Muted");
                         });

class MenuMusicEntryTest : public testing::GameFixture {};

TEST_F(MenuMusicEntryTest, AStartUpIntoALevelPlaysOnlyTheLevelsTrack) {
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    record.CurrentLevel = 5;
    record.WatchedTutorial = true;
    storeRecord(record);
    MireloProjectStartupAdapter::EntryLevel = 4;
    start();
    runUntilScene("Ingame");
    sw.seconds(1.0);
    MireloProjectStartupAdapter::EntryLevel.reset();
    ASSERT_NE(IngameManager::Instance(), nullptr);
    ASSERT_EQ(audio->played().empty(), false);
    int starts = 0;
    for (const auto& p : audio->played())
        if (p.channel == engine::RecordingAudio::Channel::Music) {
            ++starts;
            EXPECT_TRUE(IsLevelTrack(p.clip)) << p.clip.path;
        }
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace Quillory
