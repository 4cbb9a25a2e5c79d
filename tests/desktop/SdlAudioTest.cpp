// The SDL audio backend on SDL's dummy driver (no sound card needed), with the packaged clips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/audio/RecordingAudio.h"
#include "engine/audio/sdl/SdlAudio.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {
namespace {

// Opens a fresh device for each test and drives it through clip loading, one-shots and the single
// music track. The tests check which samples are held and for how long, how paths that yield no
// clip are handled, and how the music state changes. The last test runs one script of calls on
// this device and on a RecordingAudio, whose state serves as the expected result.
class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This has to come before the open, because SDL reads the variable when its audio starts;
        // the 1 replaces a value already set.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        audio = SdlAudio::open(Resources::packagedRoot(), error);
        // A fatal failure here makes GoogleTest skip the test body, so the tests use the device
        // without checking it for null.
        ASSERT_NE(audio, nullptr) << error;
    }
    void TearDown() override {
        // TearDown also runs after a failed open, where resetting the null pointer does nothing.
        audio.reset();
        unsetenv("SDL_AUDIODRIVER");
    }
    std::unique_ptr<SdlAudio> audio;
};

TEST_F(SdlAudioTest, OpensAndLoadsPackagedClipsAtTheDeviceRate) {
    EXPECT_EQ(audio->driver(), "dummy");
    const auto clip = audio->load(AudioClip{"Audio/button"});
    ASSERT_NE(clip, nullptr);
    // 0.09 s at the device rate, in stereo frames.
    EXPECT_NEAR(static_cast<double>(clip->frameCount()), 0.09 * audio->sampleRate(),
                audio->sampleRate() * 0.005);
    // This compares pointers, so decoding the file again into equal samples would fail.
    EXPECT_EQ(audio->load(AudioClip{"Audio/button"}), clip) << "cached";
    audio->playOneShot(AudioClip{"Audio/button"});
    audio->playOneShot(AudioClip{"Audio/collectCoin"}, 0.5f);
    EXPECT_GE(audio->activeVoices(), 1u);
}

TEST_F(SdlAudioTest, MusicIsHeldAsItsFilesSamplesOnlyWhileItIsTheTrack) {
    audio->setMusicClip(AudioClip{"Audio/musicCalm"});
    const AudioMixer::ClipPtr calm = audio->music();
    ASSERT_NE(calm, nullptr);
    // The packaged tracks are mono 16-bit files: mono 16-bit samples at the device's rate.
    EXPECT_EQ(calm->channels, 1);
    EXPECT_TRUE(calm->frames.empty());
    // More than 20 seconds: at 48000 Hz, for example, over 960000 frames.
    EXPECT_GT(calm->frameCount(), static_cast<std::size_t>(audio->sampleRate()) * 20);
    // With one channel a frame is one sample; stereo would give twice as many samples as frames.
    EXPECT_EQ(calm->pcm.size(), calm->frameCount());
    audio->setMusicClip(AudioClip{"Audio/musicCalm"});
    EXPECT_EQ(audio->music(), calm) << "the same track again is the one held";
    // A weak pointer counts owners without being one. As calm stays alive, a later count of 1
    // means the device has let go, while a cached copy would make it 2.
    const std::weak_ptr<const AudioMixer::Clip> held = calm;
    audio->setMusicClip(AudioClip{"Audio/musicPlayful"});
    EXPECT_NE(audio->music(), nullptr);
    EXPECT_EQ(audio->load(AudioClip{"Audio/button"})->channels, 1) << "one-shots alike";
    // Only this test's reference keeps the old track now.
    EXPECT_EQ(held.use_count(), 1);
    audio->setMusicClip(AudioClip{"Audio/noSuchClip"});
    EXPECT_EQ(audio->music(), nullptr);
}

TEST_F(SdlAudioTest, MissingOrEscapingClipsStaySilent) {
    log::LogCapture log;
    for (const char* path : {"Audio/noSuchClip", "../Audio/button", "/etc/passwd", ""}) {
        EXPECT_EQ(audio->load(AudioClip{path}), nullptr) << path;
        audio->playOneShot(AudioClip{path});
    }
    EXPECT_EQ(audio->activeVoices(), 0u);
    EXPECT_TRUE(
        log.contains(log::Level::Warning, "path=../Audio/button reason=path leaves the resource folder"));
    // Each path was requested twice above, by load and by playOneShot, so two lines would mean the
    // miss was not remembered.
    std::size_t missingLines = 0;
    for (const auto& line : log.lines())
        missingLines += line.text.find("path=Audio/noSuchClip") != std::string::npos;
    EXPECT_EQ(missingLines, 1u) << "a missing clip is reported once";
    audio->setMusicClip(AudioClip{"Audio/noSuchClip"});
    audio->playMusic();
    EXPECT_FALSE(audio->musicPlaying()) << "nothing to play";
}

TEST_F(SdlAudioTest, ChannelStatesFollowTheSameRulesAsTheRecordingBackend) {
    RecordingAudio reference;
    std::vector<std::function<void(AudioDevice&)>> steps = {
        [](AudioDevice& a) { a.setMusicClip(AudioClip{"Audio/musicCalm"}); },
        [](AudioDevice& a) { a.setMusicLoop(true); },
        [](AudioDevice& a) { a.playMusic(); },
        [](AudioDevice& a) { a.setMusicVolume(0.4f); },
        [](AudioDevice& a) { a.pauseMusic(); },
        [](AudioDevice& a) { a.pauseMusic(); },
        [](AudioDevice& a) { a.unpauseMusic(); },
        [](AudioDevice& a) { a.setEffectsVolume(1.7f); },
        [](AudioDevice& a) { a.stopMusic(); },
        [](AudioDevice& a) { a.unpauseMusic(); },
        [](AudioDevice& a) { a.playMusic(); },
        [](AudioDevice& a) { a.setMusicClip(AudioClip{"Audio/musicPlayful"}); },
    };
    // Comparing after each step pins a difference to one call, such as the second pause (step 5)
    // or the unpause after a stop (step 9).
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i](reference);
        steps[i](*audio);
        EXPECT_EQ(audio->musicPlaying(), reference.musicPlaying()) << "after step " << i;
        EXPECT_EQ(audio->musicPaused(), reference.musicPaused()) << "after step " << i;
        EXPECT_FLOAT_EQ(audio->musicVolume(), reference.musicVolume()) << "after step " << i;
        EXPECT_FLOAT_EQ(audio->effectsVolume(), reference.effectsVolume()) << "after step " << i;
        EXPECT_EQ(audio->musicClip(), reference.musicClip()) << "after step " << i;
    }
}

}  // namespace
}  // namespace engine
