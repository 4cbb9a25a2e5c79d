#pragma once
// The two audio channels of the game: a music channel that holds at most one looping track, and an
// effects channel on which clips fire as overlapping one-shots. Clips are resource paths
// ("Audio/button"); the backend loads and caches them.
//
// Backends: RecordingAudio (headless default; records what was asked of it) and the SDL backend of
// the desktop build.
#include <memory>
#include <string>

namespace engine {

struct AudioClip {
    std::string path;
    explicit operator bool() const { return !path.empty(); }
    bool operator==(const AudioClip&) const = default;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // --- Music channel
    // Puts a track on the channel (replacing the one there) without starting it.
    virtual void setMusicClip(const AudioClip& clip) = 0;
    virtual AudioClip musicClip() const = 0;
    virtual void setMusicLoop(bool loop) = 0;
    virtual bool musicLoops() const = 0;
    virtual void playMusic() = 0;  // from the start
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void unpauseMusic() = 0;
    virtual bool musicPlaying() const = 0;  // started and neither stopped nor paused
    virtual bool musicPaused() const = 0;
    virtual void setMusicVolume(float volume) = 0;  // 0..1, clamped
    virtual float musicVolume() const = 0;

    // --- Effects channel
    virtual void playOneShot(const AudioClip& clip, float volumeScale = 1.0f) = 0;
    virtual void setEffectsVolume(float volume) = 0;  // 0..1, clamped
    virtual float effectsVolume() const = 0;

    // Takes over the channels of the device this one replaces: its track, loop and volumes, and the
    // music playing (from the start) or paused. Effects already fired stay with the old device.
    void continueFrom(const AudioDevice& previous);

    static std::unique_ptr<AudioDevice> createDefault();
};

}  // namespace engine
