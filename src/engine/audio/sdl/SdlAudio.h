#pragma once
// The desktop audio backend: an SDL audio device fed by the software mixer (one looping music
// track, overlapping one-shots, channel volumes). Clips are WAV files under the world's resource
// folder ("Audio/button" is resources/Audio/button.wav), converted to 16-bit samples at the
// device's rate on first use and cached (music only while it is the track); a missing or
// unreadable clip is logged once and stays silent. Clip paths must stay inside the resource folder
// (no absolute paths, no "..").
//
// open() falls back to SDL's dummy driver when no sound card can be opened, so the game runs the
// same everywhere; sound is simply not heard then.
#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class SdlAudio final : public AudioDevice {
  public:
    // Absent, with the reason in `error`, when not even the dummy driver opens.
    static std::unique_ptr<SdlAudio> open(std::filesystem::path resourceRoot, std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void setMusicClip(const AudioClip& clip) override;
    AudioClip musicClip() const override { return musicClip_; }
    void setMusicLoop(bool loop) override;
    bool musicLoops() const override { return loop_; }
    void playMusic() override;
    void stopMusic() override;
    void pauseMusic() override;
    void unpauseMusic() override;
    bool musicPlaying() const override;
    bool musicPaused() const override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override;

    void playOneShot(const AudioClip& clip, float volumeScale = 1.0f) override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override;

    const std::string& driver() const { return driver_; }
    int sampleRate() const { return spec_.freq; }
    std::size_t activeVoices() const;
    // Loads (or finds in the cache) a clip; absent when it cannot be read.
    AudioMixer::ClipPtr load(const AudioClip& clip);
    // The music track's samples while it is set (music is not cached).
    AudioMixer::ClipPtr music() const;

  private:
    SdlAudio() = default;
    static void callback(void* self, Uint8* stream, int len);
    AudioMixer::ClipPtr read(const AudioClip& clip);  // from its file, uncached

    class Lock;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    std::string driver_;
    std::filesystem::path root_;
    AudioMixer mixer_;
    AudioClip musicClip_;
    std::string musicPath_;  // of the track the mixer holds
    bool loop_ = false;
    std::map<std::string, AudioMixer::ClipPtr> cache_;
    std::set<std::string> failed_;
};

}  // namespace engine
