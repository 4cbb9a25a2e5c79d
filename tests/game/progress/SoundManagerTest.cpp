/*
 * Steps a world frame by frame with a recording audio device in place of a real one, and compares
 * the volumes, clips and play state the device holds with the expected fades. The player record is
 * stored before the sound component starts, because the component takes its volumes from it. Fades
 * are mostly begun from inside a component's update, so that the frame of the call counts as the
 * fade's first. The store is a static pointer shared by the tests, so each sets its own and clears
 * it at the end.
 */
#include "game/progress/SoundManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/RecordingAudio.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/progress/PlayerDataHandler.h"
#include "support/SteppedWorld.h"

namespace Quillory {
namespace {

using engine::RecordingAudio;

// Runs an action once, during the next frame's per-frame step, as the game's callers do.
class FrameAction : public engine::Component {
  public:
    // Emptied when it runs, so it must be assigned again for each call.
    std::function<void()> action;

  protected:
    void update(float) override {
        // The member is cleared before the call, so an action may set a follow-up for the next
        // frame without losing it. An empty function tests false, which makes idle frames do
        // nothing.
        if (auto run = std::exchange(action, nullptr))
            run();
    }
};

// 1/16 s frames: a 0.5 s fade is exactly eight frames.
class SoundManagerTest : public ::testing::Test {
  protected:
    // The order matters: the record is stored and the recording device registered before the sound
    // component is created, so that its start-up finds both. The two frames at the end leave the
    // effects at 0.3 and the music at 0.4 before a test body runs.
    void SetUp() override {
        PlayerDataHandler::SetStore(&prefs);
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.SoundValue = 0.3f;
        d.MusicValue = 0.4f;
        PlayerDataHandler::SaveData(d);
        auto recording = std::make_unique<RecordingAudio>();
        // Ownership moves to the world's services below; this plain pointer is kept for inspection
        // and is good only while the world holds the device.
        audio = recording.get();
        world->services().set<engine::AudioDevice>(std::move(recording));
        sound = world->createObject("Services")->addComponent<SoundManager>();
        caller = world->createObject("Caller")->addComponent<FrameAction>();
        world.frames(2);  // start-up: the volumes are applied one frame after start
    }
    // The store belongs to the fixture, so the static pointer must not outlive it.
    void TearDown() override { PlayerDataHandler::SetStore(nullptr); }

    // The music volume after each of `n` frames.
    std::vector<float> musicVolumes(int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            world.frame();
            out.push_back(audio->musicVolume());
        }
        return out;
    }
    // The music volume after each of `n` frames, the first of which runs `action`.
    std::vector<float> musicVolumesFrom(std::function<void()> action, int n) {
        // The action runs within the first frame stepped, so the first value returned already
        // includes its effect.
        caller->action = std::move(action);
        return musicVolumes(n);
    }
    // The starting value is left out and the target is the last entry: from 0 to 0.4 in 8 steps
    // gives 0.05, 0.1 and so on up to 0.4.
    static std::vector<float> linear(float from, float to, int steps) {
        std::vector<float> out;
        for (int k = 1; k <= steps; ++k)
            out.push_back(from + (to - from) * static_cast<float>(k) / steps);
        return out;
    }

    // Declared before the world, so it is destroyed after it.
    engine::MemoryPreferences prefs;
    engine::testing::SteppedWorld world{1.0 / 16.0};
    RecordingAudio* audio = nullptr;
    SoundManager* sound = nullptr;
    FrameAction* caller = nullptr;
};

void ExpectVolumes(const std::vector<float>& actual, const std::vector<float>& expected) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "frame " << i + 1;
}

TEST(SoundManagerStartTest, VolumesAreReadOneFrameAfterStart) {
    engine::MemoryPreferences prefs;
    PlayerDataHandler::SetStore(&prefs);
    PlayerData d;
    d.SoundValue = 0.2f;
    d.MusicValue = 0.7f;
    PlayerDataHandler::SaveData(d);
    engine::testing::SteppedWorld world;
    auto recording = std::make_unique<RecordingAudio>();
    RecordingAudio& audio = *recording;
    world->services().set<engine::AudioDevice>(std::move(recording));
    world->createObject("Services")->addComponent<SoundManager>();

    world.frame();  // start
    // After the first frame the device is still at full volume; the stored values arrive with the
    // second.
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1.0f);
    world.frame();
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.2f);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.7f);
    PlayerDataHandler::SetStore(nullptr);
}

TEST_F(SoundManagerTest, EffectsOverlapAtTheStoredSoundVolume) {
    sound->PlaySound(sound->Button());
    sound->PlaySound(sound->CollectCoin());
    // The first two effects were recorded at 0.3. The new value is stored and then applied by
    // UpdateVolumes, so only the third is expected at 0.9.
    PlayerDataHandler::UpdateSoundValue(0.9f);
    sound->UpdateVolumes();
    sound->PlaySound(sound->Button());

    const auto& played = audio->played();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].clip.path, "Audio/button");
    EXPECT_EQ(played[1].clip.path, "Audio/collectCoin");
    EXPECT_FLOAT_EQ(played[1].volume, 0.3f);
    EXPECT_FLOAT_EQ(played[2].volume, 0.9f);
    for (const auto& p : played)
        EXPECT_EQ(p.channel, RecordingAudio::Channel::Effects);
}

TEST_F(SoundManagerTest, PlayMusicLoopsTheTrackAndFadesInToTheStoredVolume) {
    const engine::AudioClip track{"Audio/Music/track_1"};
    // The fade's first step is taken on the frame it starts: eight frames of 1/16 s in all.
    std::vector<float> expected = linear(0.0f, 0.4f, 8);
    // Two frames more than the fade needs show that the volume then holds at its target.
    expected.insert(expected.end(), {0.4f, 0.4f});
    ExpectVolumes(musicVolumesFrom([&] { sound->PlayMusic(track, 0.5f); }, 10), expected);
    EXPECT_EQ(audio->musicClip(), track);
    EXPECT_TRUE(audio->musicLoops());
    EXPECT_TRUE(audio->musicPlaying());
}

TEST_F(SoundManagerTest, PauseRestoresTheVolumeAndResumeFadesUpFromZero) {
    // Eight frames complete the fade-in, so the pause starts from the full 0.4.
    musicVolumesFrom([&] { sound->PlayMusic({"Audio/Music/track_1"}, 0.5f); }, 8);
    std::vector<float> falling = linear(0.4f, 0.0f, 8);
    falling.back() = 0.4f;  // the last frame pauses and puts the volume back
    ExpectVolumes(musicVolumesFrom([&] { sound->PauseMusic(0.5f); }, 8), falling);
    EXPECT_TRUE(audio->musicPaused());
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.4f);

    PlayerDataHandler::UpdateMusicValue(0.8f);  // the fade-in reads the volume stored when it starts
    ExpectVolumes(musicVolumesFrom([&] { sound->ResumeMusic(0.5f); }, 8), linear(0.0f, 0.8f, 8));
    EXPECT_TRUE(audio->musicPlaying());
    EXPECT_EQ(audio->played().size(), 1u);  // resumed, not restarted
}

TEST_F(SoundManagerTest, StopMusicFadesOutThenStops) {
    sound->PlayMusic({"Audio/Music/track_1"}, 0.0f);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.4f);  // no fade time: at once
    std::vector<float> falling = linear(0.4f, 0.0f, 8);
    // Only the first seven steps are compared here, down to 0.05. The eighth brings the volume to
    // zero and stops the track, so it is stepped and checked on its own below.
    falling.pop_back();
    ExpectVolumes(musicVolumesFrom([&] { sound->StopMusic(0.5f); }, 7), falling);
    EXPECT_TRUE(audio->musicPlaying());
    world.frame();
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.0f);
    EXPECT_FALSE(audio->musicPlaying());
    EXPECT_FALSE(audio->musicPaused());
}

// At 60 frames per second a half-second fade spans 30 frames, the frame it starts on included.
TEST(SoundManagerFadeLengthTest, HalfSecondFadesTakeThirtyFramesAtSixtyFps) {
    engine::MemoryPreferences prefs;
    PlayerDataHandler::SetStore(&prefs);
    PlayerData d = PlayerDataHandler::FirstRunData(500);
    d.MusicValue = 0.6f;
    PlayerDataHandler::SaveData(d);
    engine::testing::SteppedWorld world;  // 1/60 s
    auto recording = std::make_unique<RecordingAudio>();
    RecordingAudio& audio = *recording;
    world->services().set<engine::AudioDevice>(std::move(recording));
    SoundManager* sound = world->createObject("Services")->addComponent<SoundManager>();
    FrameAction* caller = world->createObject("Caller")->addComponent<FrameAction>();
    world.frames(2);

    // Gives the number of the frame after which done first holds, counting the frame that runs
    // start as 1. It gives up with -1 after 40 frames, so a fade that never ends fails the test
    // instead of hanging it.
    const auto framesUntil = [&](std::function<void()> start, auto done) {
        caller->action = std::move(start);
        for (int n = 1; n <= 40; ++n) {
            world.frame();
            if (done())
                return n;
        }
        return -1;
    };
    // The four calls form a chain, each starting from the state the one before has left: playing
    // at full volume, paused, resumed, then stopped. The small margin under 0.6 allows for float
    // rounding, which could otherwise make the count 31.
    EXPECT_EQ(framesUntil([&] { sound->PlayMusic({"Audio/Music/track_1"}, 0.5f); },
                          [&] { return audio.musicVolume() >= 0.6f - 1e-6f; }),
              30);
    EXPECT_EQ(framesUntil([&] { sound->PauseMusic(0.5f); }, [&] { return audio.musicPaused(); }), 30);
    EXPECT_EQ(
        framesUntil([&] { sound->ResumeMusic(0.5f); }, [&] { return audio.musicVolume() >= 0.6f - 1e-6f; }),
        30);
    EXPECT_EQ(framesUntil([&] { sound->StopMusic(0.5f); }, [&] { return !audio.musicPlaying(); }), 30);
    PlayerDataHandler::SetStore(nullptr);
}

TEST_F(SoundManagerTest, ZeroMusicVolumeKeepsTheTrackRunningSilently) {
    PlayerDataHandler::UpdateMusicValue(0.0f);
    // A fade from zero to zero must still start the track and leave it playing, so silence is not
    // treated as a stop.
    ExpectVolumes(musicVolumesFrom([&] { sound->PlayMusic({"Audio/Music/track_1"}, 0.5f); }, 10),
                  std::vector<float>(10, 0.0f));
    EXPECT_TRUE(audio->musicPlaying());
}

// The menus' calm track goes on where it plays and starts otherwise, and once started it stays: a
// fade-out of the track it replaced, or of itself, no longer stops it when its time is up.
TEST_F(SoundManagerTest, MenuMusicGoesOnOrStartsAndNoEarlierFadeOutStopsIt) {
    const engine::AudioClip calm{"Audio/musicCalm"}, other{"Audio/musicPlayful"};
    EXPECT_EQ(sound->MenuMusic(), calm);
    struct Case {
        const char* name;
        std::function<void()> before;  // then 4 frames
        // Whether PlayMenuMusic must begin a new play, as opposed to leaving the running track
        // alone. A paused or fading calm track counts as not playing, so it starts again.
        bool starts;
    };
    const Case cases[] = {
        {"nothing playing", [] {}, true},
        {"the calm track playing", [&] { sound->PlayMusic(calm, 0.0f); }, false},
        {"another track playing", [&] { sound->PlayMusic(other, 0.0f); }, true},
        {"the calm track paused",
         [&] {
             sound->PlayMusic(calm, 0.0f);
             sound->PauseMusic(0.0f);
         },
         true},
        {"the calm track fading out",
         [&] {
             sound->PlayMusic(calm, 0.0f);
             sound->StopMusic(0.5f);
         },
         true},
        {"another track fading out",
         [&] {
             sound->PlayMusic(other, 0.0f);
             sound->StopMusic(0.5f);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one device, so the track and its clip are cleared before each; otherwise
        // a calm track left by one case would change the next.
        audio->stopMusic();
        audio->setMusicClip({});
        world.frames(20);  // every fade of the case before has ended
        c.before();
        // Four frames are half of a 0.5 s fade-out, so in the fading cases the menu music is asked
        // for while the old fade still has four frames to run.
        world.frames(4);
        // Drops the plays made by the setup, so that the count below holds only what PlayMenuMusic
        // started.
        audio->clearPlayed();
        caller->action = [&] { sound->PlayMenuMusic(SoundManager::MenuMusicFade); };
        world.frames(24);  // past the fade-in and past the end of any fade-out begun before
        EXPECT_EQ(audio->played().size(), c.starts ? 1u : 0u);
        EXPECT_EQ(audio->musicClip(), calm);
        EXPECT_TRUE(audio->musicPlaying());
        EXPECT_TRUE(audio->musicLoops());
        EXPECT_FLOAT_EQ(audio->musicVolume(), 0.4f);
    }
    std::string error;
    ASSERT_TRUE(sound->loadProperties({{"menuMusic", "Audio/musicJourney"}}, error)) << error;
    EXPECT_EQ(sound->MenuMusic().path, "Audio/musicJourney");
}

TEST_F(SoundManagerTest, EveryGameSoundHasItsClip) {
    // Each name does double duty: it is the file name in the default path and the property key in
    // the JSON. The button, for example, goes from Audio/button to Audio/Custom/button.
    const std::pair<const engine::AudioClip& (SoundManager::*)() const, const char*> clips[] = {
        {&SoundManager::Button, "button"},
        {&SoundManager::CollectCoin, "collectCoin"},
        {&SoundManager::SelectPiece, "selectPiece"},
        {&SoundManager::PlacedPiece, "placedPiece"},
        {&SoundManager::CupJumpOut, "cupJumpOut"},
        {&SoundManager::PieceComplete, "pieceComplete"},
        {&SoundManager::PieceSaw, "pieceSaw"},
        {&SoundManager::PieceSpawn, "pieceSpawn"},
        {&SoundManager::FrozenBreak, "frozenBreak"},
        {&SoundManager::HammerSmash, "hammerSmash"},
        {&SoundManager::BlockUnlocked, "blockUnlocked"},
        {&SoundManager::BlockBurned, "blockBurned"},
        {&SoundManager::BlockCoolOff, "blockCoolOff"},
        {&SoundManager::MagnetPull, "magnetPull"},
        {&SoundManager::CountStar, "countStar"},
        {&SoundManager::LevelCompleted, "levelCompleted"},
        {&SoundManager::LevelFailed, "levelFailed"},
        {&SoundManager::Rewarded, "rewarded"},
    };
    engine::Json props = engine::Json::object();
    for (const auto& [get, name] : clips) {
        // The defaults are checked while the properties are being gathered, before loadProperties
        // replaces them.
        EXPECT_EQ((sound->*get)().path, std::string("Audio/") + name);
        props[name] = std::string("Audio/Custom/") + name;
    }
    std::string error;
    ASSERT_TRUE(sound->loadProperties(props, error)) << error;
    for (const auto& [get, name] : clips)
        EXPECT_EQ((sound->*get)().path, std::string("Audio/Custom/") + name);

    // A number is no clip path, so the load reports failure and the error names the property.
    EXPECT_FALSE(sound->loadProperties(engine::Json{{"button", 3}}, error));
    EXPECT_NE(error.find("button"), std::string::npos);
}

}  // namespace
}  // namespace Quillory
