/*
 * Mixes one music track and a list of one-shot voices into interleaved stereo floats. The control
 * methods change only the track, flags, gains and voice list; mix() reads them on its next call
 * and moves the positions on. Playing and paused are never both true, and both false means
 * stopped.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>

namespace engine {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void AudioMixer::setMusic(ClipPtr clip) {
    music_ = std::move(clip);
    musicPosition_ = 0;
    playing_ = paused_ = false;
}

void AudioMixer::playMusic() {
    if (!music_)
        return;
    musicPosition_ = 0;
    playing_ = true;
    paused_ = false;
}

void AudioMixer::stopMusic() {
    playing_ = paused_ = false;
    musicPosition_ = 0;
}

void AudioMixer::pauseMusic() {
    if (!playing_)
        return;
    playing_ = false;
    paused_ = true;
}

void AudioMixer::unpauseMusic() {
    if (!paused_)
        return;
    paused_ = false;
    playing_ = true;
}

void AudioMixer::setMusicVolume(float v) {
    musicVolume_ = clamp01(v);
}
void AudioMixer::setEffectsVolume(float v) {
    effectsVolume_ = clamp01(v);
}

void AudioMixer::playOneShot(ClipPtr clip, float volumeScale) {
    // An empty clip never becomes a voice, so a voice in the list has at least one frame left to
    // play.
    if (!clip || clip->frameCount() == 0)
        return;
    if (voices_.size() >= maxVoices)
        voices_.erase(voices_.begin());
    voices_.push_back({std::move(clip), 0, std::max(0.0f, volumeScale)});
}

void AudioMixer::mix(float* out, std::size_t frameCount) {
    std::fill(out, out + frameCount * 2, 0.0f);
    if (playing_ && music_ && music_->frameCount() > 0) {
        const std::size_t n = music_->frameCount();
        const float* src = music_->frames.data();
        for (std::size_t f = 0; f < frameCount; ++f) {
            // Checked before each read, so a loop can wrap inside a buffer. With 3 track frames
            // and 5 requested, looping gives 0,1,2,0,1; otherwise the last two frames keep the
            // silence filled in above and the music stops.
            if (musicPosition_ >= n) {
                if (!loop_) {
                    playing_ = false;
                    musicPosition_ = 0;
                    break;
                }
                musicPosition_ = 0;
            }
            out[2 * f] += src[2 * musicPosition_] * musicVolume_;
            out[2 * f + 1] += src[2 * musicPosition_ + 1] * musicVolume_;
            ++musicPosition_;
        }
    }
    for (Voice& v : voices_) {
        const std::size_t n = v.clip->frameCount();
        const float gain = v.scale * effectsVolume_;
        const float* src = v.clip->frames.data();
        // The subtraction cannot wrap below zero, since finished voices are erased after each mix.
        // With 1000 frames, position 700 and 512 requested, 300 are added.
        const std::size_t todo = std::min(frameCount, n - v.position);
        for (std::size_t f = 0; f < todo; ++f) {
            out[2 * f] += src[2 * (v.position + f)] * gain;
            out[2 * f + 1] += src[2 * (v.position + f) + 1] * gain;
        }
        v.position += todo;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.position >= v.clip->frameCount(); });
    // Many loud voices at once are kept from wrapping around.
    for (std::size_t i = 0; i < frameCount * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
