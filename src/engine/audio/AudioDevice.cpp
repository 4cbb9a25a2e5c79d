/*
 * Hands one device's state to its replacement through the virtual interface alone, and makes the
 * recording device the default.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/RecordingAudio.h"

namespace engine {

void AudioDevice::continueFrom(const AudioDevice& previous) {
    setMusicVolume(previous.musicVolume());
    setEffectsVolume(previous.effectsVolume());
    setMusicClip(previous.musicClip());
    setMusicLoop(previous.musicLoops());
    if (previous.musicPlaying() || previous.musicPaused())
        playMusic();
    // Played first even when paused, because pauseMusic() in the backends acts only on playing
    // music.
    if (previous.musicPaused())
        pauseMusic();
}

std::unique_ptr<AudioDevice> AudioDevice::createDefault() {
    return std::make_unique<RecordingAudio>();
}

}  // namespace engine
