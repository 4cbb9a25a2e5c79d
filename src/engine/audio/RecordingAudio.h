/*
 * Keeps the music state in plain fields and appends an entry to one list for each started track
 * and each one-shot. Clip, loop, pause and volume calls change the state without leaving an entry.
 * Nothing advances the music, so a track that does not loop still counts as playing until it is
 * stopped, paused or replaced.
 */
#pragma once
// Headless audio: plays nothing and records every request, so tests can ask what played, on which
// channel and at which volume.
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class RecordingAudio final : public AudioDevice {
  public:
    enum class Channel { Music, Effects };
    struct Played {
        Channel channel;
        AudioClip clip;
        float volume;  // the channel volume times the one-shot's scale at that moment
    };

    void setMusicClip(const AudioClip& clip) override {
        musicClip_ = clip;
        // As in the mixer, a new clip leaves the channel stopped and needs its own playMusic().
        playing_ = paused_ = false;
    }
    AudioClip musicClip() const override { return musicClip_; }
    void setMusicLoop(bool loop) override { loop_ = loop; }
    bool musicLoops() const override { return loop_; }
    void playMusic() override {
        if (!musicClip_)
            return;
        playing_ = true;
        paused_ = false;
        // A restart of music already playing adds another entry, while unpauseMusic() adds none.
        played_.push_back({Channel::Music, musicClip_, musicVolume_});
    }
    void stopMusic() override { playing_ = paused_ = false; }
    void pauseMusic() override {
        if (playing_) {
            playing_ = false;
            paused_ = true;
        }
    }
    void unpauseMusic() override {
        if (paused_) {
            paused_ = false;
            playing_ = true;
        }
    }
    bool musicPlaying() const override { return playing_; }
    bool musicPaused() const override { return paused_; }
    void setMusicVolume(float v) override { musicVolume_ = clamp01(v); }
    float musicVolume() const override { return musicVolume_; }

    void playOneShot(const AudioClip& clip, float scale = 1.0f) override {
        // The product is fixed here, so later volume changes do not alter the entry: 0.5 with
        // scale 0.5 records 0.25. The scale itself is not clamped.
        if (clip)
            played_.push_back({Channel::Effects, clip, effectsVolume_ * scale});
    }
    void setEffectsVolume(float v) override { effectsVolume_ = clamp01(v); }
    float effectsVolume() const override { return effectsVolume_; }

    const std::vector<Played>& played() const { return played_; }
    // Forgets the entries only; track, flags and volumes stay.
    void clearPlayed() { played_.clear(); }

  private:
    static float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
    AudioClip musicClip_;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::vector<Played> played_;
};

}  // namespace engine
