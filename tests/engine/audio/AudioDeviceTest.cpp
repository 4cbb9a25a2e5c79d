/*
 * Checks that a fresh audio device can take over from another through continueFrom. Clip, loop
 * flag and both volumes are set alike in every case, while prepare brings the old device into a
 * different playback state that the new one must report too.
 */
#include <gtest/gtest.h>

#include "engine/audio/RecordingAudio.h"

namespace engine {
namespace {

TEST(AudioDevice, ANewDeviceContinuesWhatTheOldOneWasAskedFor) {
    struct Case {
        const char* name;
        void (*prepare)(AudioDevice&);
        // The two flags exclude each other: paused music does not count as playing, and stopped
        // music is neither, just like music never started.
        bool playing, paused;
    } cases[] = {
        {"playing", [](AudioDevice& a) { a.playMusic(); }, true, false},
        {"paused",
         [](AudioDevice& a) {
             a.playMusic();
             a.pauseMusic();
         },
         false, true},
        {"stopped",
         [](AudioDevice& a) {
             a.playMusic();
             a.stopMusic();
         },
         false, false},
        {"never started", [](AudioDevice&) {}, false, false},
    };
    for (const Case& c : cases) {
        RecordingAudio before, after;
        before.setMusicClip({"Audio/musicCalm"});
        before.setMusicLoop(true);
        before.setMusicVolume(0.4f);
        before.setEffectsVolume(0.7f);
        c.prepare(before);
        after.continueFrom(before);
        EXPECT_EQ(after.musicClip(), AudioClip{"Audio/musicCalm"}) << c.name;
        EXPECT_TRUE(after.musicLoops()) << c.name;
        EXPECT_FLOAT_EQ(after.musicVolume(), 0.4f) << c.name;
        EXPECT_FLOAT_EQ(after.effectsVolume(), 0.7f) << c.name;
        EXPECT_EQ(after.musicPlaying(), c.playing) << c.name;
        EXPECT_EQ(after.musicPaused(), c.paused) << c.name;
    }
}

}  // namespace
}  // namespace engine
