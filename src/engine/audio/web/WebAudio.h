#pragma once
// The browser build's audio backend: the software mixer (one looping music track, overlapping
// one-shots, channel volumes) pulled by the page's Web Audio context. Browsers start an audio
// context only after the player touches the page, so it is made suspended and the page's first
// touch, click or key resumes it; until then the game runs the same and nothing is heard.
//
// Clips are the WAV files (16-bit PCM, mono or stereo) under the resource folder ("Audio/button"
// is Audio/button.wav), converted to the context's rate on first use and cached; a missing or
// unreadable clip is logged once and stays silent. Clip paths stay inside the resource folder.
//
// Everything runs on the page's one thread: the context calls back between frames, never during
// one, so the mixer needs no lock.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class WebAudio final : public AudioDevice {
  public:
    // Absent, with the reason in `error`, when the browser has no Web Audio.
    static std::unique_ptr<WebAudio> open(std::filesystem::path resourceRoot, std::string& error);
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    void setMusicClip(const AudioClip& clip) override;
    AudioClip musicClip() const override { return musicClip_; }
    void setMusicLoop(bool loop) override {
        loop_ = loop;
        mixer_.setMusicLoop(loop);
    }
    bool musicLoops() const override { return loop_; }
    void playMusic() override { mixer_.playMusic(); }
    void stopMusic() override { mixer_.stopMusic(); }
    void pauseMusic() override { mixer_.pauseMusic(); }
    void unpauseMusic() override { mixer_.unpauseMusic(); }
    bool musicPlaying() const override { return mixer_.musicPlaying(); }
    bool musicPaused() const override { return mixer_.musicPaused(); }
    void setMusicVolume(float volume) override { mixer_.setMusicVolume(volume); }
    float musicVolume() const override { return mixer_.musicVolume(); }

    void playOneShot(const AudioClip& clip, float volumeScale = 1.0f) override;
    void setEffectsVolume(float volume) override { mixer_.setEffectsVolume(volume); }
    float effectsVolume() const override { return mixer_.effectsVolume(); }

    int sampleRate() const { return rate_; }
    AudioMixer::ClipPtr load(const AudioClip& clip);
    // The context's pull: `frames` stereo frames mixed into a buffer this object keeps.
    const float* mix(int frames);

  private:
    WebAudio() = default;

    int rate_ = 44100;
    std::filesystem::path root_;
    AudioMixer mixer_;
    AudioClip musicClip_;
    bool loop_ = false;
    std::vector<float> buffer_;
    std::map<std::string, AudioMixer::ClipPtr> cache_;
    std::set<std::string> failed_;
};

// Reads a RIFF/WAVE file of 16-bit PCM into interleaved stereo float frames at `rate` (mono is
// spread to both sides, other rates resampled linearly); false with the reason in `error`.
bool readWavStereo(const std::filesystem::path& file, int rate, std::vector<float>& frames,
                   std::string& error);

}  // namespace engine
