/*
 * Feeds the audio mixer small clips built in memory and compares the samples it mixes, with no
 * sound device involved. Output is interleaved stereo, so frame i lies at indices 2i and 2i + 1.
 * The mixer carries its state from one mix to the next: the place in the music track and the
 * one-shot voices still sounding. The order of mixes within a test therefore matters, as each one
 * moves everything that plays forward by its number of frames.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/audio/AudioMixer.h"

namespace engine {
namespace {

// A clip whose every frame holds `value` on both channels.
AudioMixer::ClipPtr constantClip(std::size_t frames, float value) {
    auto c = std::make_shared<AudioMixer::Clip>();
    c->frames.assign(frames * 2, value);
    return c;
}

std::vector<float> mixFrames(AudioMixer& m, std::size_t frames) {
    // The buffer starts at 123 so that a mixer which added to it, or left the silent part
    // untouched, would show up in the expected zeros.
    std::vector<float> out(frames * 2, 123.0f);
    m.mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, LoopingMusicWrapsAndAOneTimeTrackEnds) {
    AudioMixer m;
    auto clip = std::make_shared<AudioMixer::Clip>();
    clip->frames = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f};  // three frames
    m.setMusic(clip);
    EXPECT_FALSE(m.musicPlaying()) << "a new track waits for play";
    m.setMusicLoop(true);
    m.playMusic();
    // Five frames from a three-frame track cross its end inside one mix: frames 0, 1, 2, then 0, 1
    // again.
    auto out = mixFrames(m, 5);
    const float want[5] = {0.1f, 0.2f, 0.3f, 0.1f, 0.2f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(out[2 * i], want[i]);
    EXPECT_TRUE(m.musicPlaying());

    m.setMusicLoop(false);
    // Play on a running track starts it over. The loop left off before frame 2; continuing from
    // there would put silence at out[4] instead of the third frame's 0.3.
    m.playMusic();
    out = mixFrames(m, 5);
    EXPECT_FLOAT_EQ(out[4], 0.3f);
    EXPECT_FLOAT_EQ(out[6], 0.0f) << "silence after the end";
    EXPECT_FALSE(m.musicPlaying());
}

TEST(AudioMixer, PauseHoldsThePlaceAndVolumesScale) {
    AudioMixer m;
    auto clip = std::make_shared<AudioMixer::Clip>();
    // Frame i holds 0.05 * i, so a mixed sample tells which frame it came from.
    for (int i = 0; i < 10; ++i)
        clip->frames.insert(clip->frames.end(), {0.05f * i, 0.05f * i});
    m.setMusic(clip);
    m.playMusic();
    m.setMusicVolume(0.5f);
    mixFrames(m, 4);
    m.pauseMusic();
    EXPECT_TRUE(m.musicPaused());
    // The paused mix must not move the track on: four frames were played, so the next is frame 4,
    // 0.05 * 4 * 0.5 = 0.1. Two frames lost here would give 0.15.
    EXPECT_FLOAT_EQ(mixFrames(m, 2)[0], 0.0f);
    m.unpauseMusic();
    EXPECT_FLOAT_EQ(mixFrames(m, 1)[0], 0.05f * 4 * 0.5f) << "resumes where it paused";
    m.stopMusic();
    m.unpauseMusic();
    EXPECT_FALSE(m.musicPlaying()) << "a stopped track is not resumed";

    m.setMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(m.musicVolume(), 1.0f);
    m.setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(m.effectsVolume(), 0.0f);
}

TEST(AudioMixer, OneShotsOverlapAndFinish) {
    AudioMixer m;
    m.setEffectsVolume(0.5f);
    m.playOneShot(constantClip(4, 0.2f), 1.0f);
    m.playOneShot(constantClip(2, 0.2f), 2.0f);
    EXPECT_EQ(m.activeVoices(), 2u);
    auto out = mixFrames(m, 3);
    // The voices add up, each scaled by its own volume and the effects volume: 0.1 + 0.2 = 0.3. A
    // one-shot's own volume may exceed 1.
    EXPECT_FLOAT_EQ(out[0], 0.2f * 0.5f + 0.2f * 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(out[5], 0.2f * 0.5f) << "the short one is over";
    EXPECT_EQ(m.activeVoices(), 1u);
    mixFrames(m, 3);
    EXPECT_EQ(m.activeVoices(), 0u);

    // Loud piles are clamped, and the oldest voice makes way beyond the limit.
    for (std::size_t i = 0; i < AudioMixer::maxVoices + 5; ++i)
        m.playOneShot(constantClip(8, 0.9f), 1.0f);
    EXPECT_EQ(m.activeVoices(), AudioMixer::maxVoices);
    m.setEffectsVolume(1.0f);
    EXPECT_FLOAT_EQ(mixFrames(m, 1)[0], 1.0f);
    m.playOneShot(nullptr, 1.0f);
    m.playOneShot(constantClip(0, 1.0f), 1.0f);
    EXPECT_EQ(m.activeVoices(), AudioMixer::maxVoices);
}

TEST(AudioMixer, SixteenBitClipsPlayAsTheirFloatTwins) {
    // A file's samples: mono goes to both sides, stereo side by side, each at 1/32768 a step.
    struct Case {
        const char* what;
        int channels;
        std::vector<std::int16_t> pcm;
        std::vector<float> want;  // stereo frames
    };
    const Case cases[] = {
        {"mono", 1, {16384, -8192, 32767}, {0.5f, 0.5f, -0.25f, -0.25f, 32767.0f / 32768, 32767.0f / 32768}},
        {"stereo", 2, {16384, -32768, 0, 8192}, {0.5f, -1.0f, 0.0f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = std::make_shared<AudioMixer::Clip>();
        clip->channels = c.channels;
        clip->pcm.assign(c.pcm.begin(), c.pcm.end());
        // The wanted samples are stereo even for a mono clip: the mono case has three pcm values
        // and six wanted samples, which makes three frames.
        const std::size_t frames = c.want.size() / 2;
        ASSERT_EQ(clip->frameCount(), frames);
        AudioMixer effects;
        effects.playOneShot(clip, 1.0f);
        auto out = mixFrames(effects, frames + 1);
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.want[i]) << "sample " << i;
        EXPECT_FLOAT_EQ(out[2 * frames], 0.0f) << "over";
        // As looping music at half volume, across the end of the track within one mix.
        AudioMixer music;
        music.setMusic(clip);
        music.setMusicLoop(true);
        music.setMusicVolume(0.5f);
        music.playMusic();
        // Two whole runs and one frame more, seven frames for the mono clip, so the wrap is
        // crossed twice.
        out = mixFrames(music, frames * 2 + 1);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.want[i % c.want.size()] * 0.5f) << "sample " << i;
    }
}

}  // namespace
}  // namespace engine
