#pragma once
// The software mixer behind a real audio device: one music voice that may loop and any number of
// overlapping one-shot voices, mixed into interleaved stereo float frames. Not thread-safe by
// itself: the audio backend holds its device lock around every call (the mixing runs on the
// device's thread). Clips are shared and immutable once made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioMixer {
  public:
    // A clip's samples at the mixer's rate: interleaved stereo floats, or (when `frames` is empty)
    // the 16-bit samples of a file, mono or interleaved stereo, which take a quarter to an eighth of
    // the room (a minute of mono music: 5 MB instead of 21).
    struct Clip {
        std::vector<float> frames;
        std::vector<std::int16_t> pcm;
        int channels = 2;  // of `pcm`: 1 or 2
        std::size_t frameCount() const {
            return frames.empty() ? pcm.size() / static_cast<std::size_t>(channels == 1 ? 1 : 2)
                                  : frames.size() / 2;
        }
    };
    using ClipPtr = std::shared_ptr<const Clip>;

    static constexpr std::size_t maxVoices = 32;  // the oldest one-shot makes way beyond this

    void setMusic(ClipPtr clip);  // replaces the track, stopped, at its start
    const ClipPtr& music() const { return music_; }
    void setMusicLoop(bool loop) { loop_ = loop; }
    void playMusic();  // from the start
    void stopMusic();
    void pauseMusic();
    void unpauseMusic();
    bool musicPlaying() const { return playing_; }
    bool musicPaused() const { return paused_; }
    void setMusicVolume(float v);
    float musicVolume() const { return musicVolume_; }

    void playOneShot(ClipPtr clip, float volumeScale);
    void setEffectsVolume(float v);
    float effectsVolume() const { return effectsVolume_; }
    std::size_t activeVoices() const { return voices_.size(); }

    // Writes `frameCount` stereo frames (overwriting `out`), advancing every voice.
    void mix(float* out, std::size_t frameCount);

  private:
    struct Voice {
        ClipPtr clip;
        std::size_t position = 0;
        float scale = 1.0f;
    };
    ClipPtr music_;
    std::size_t musicPosition_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::vector<Voice> voices_;
};

}  // namespace engine
