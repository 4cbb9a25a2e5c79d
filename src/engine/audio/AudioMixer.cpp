/*
 * Adds one music voice and a list of one-shot voices into a block of stereo floats. The control
 * calls only change flags, positions and volumes; mix() reads them, moves the positions on and
 * drops voices that have ended. Playing and paused are never both true, and playing implies that a
 * track is set. Volumes are applied while mixing, so a change is heard from the next block, even
 * in sounds already under way.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>

namespace engine {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Adds `count` of the clip's frames from `from` on, times `gain`, onto stereo `out`.
void addFrames(float* out, const AudioMixer::Clip& clip, std::size_t from, std::size_t count, float gain) {
    // Float frames win over 16-bit samples when a clip has both, the same choice frameCount()
    // makes.
    if (!clip.frames.empty()) {
        const float* src = clip.frames.data() + 2 * from;
        for (std::size_t f = 0; f < 2 * count; ++f)
            out[f] += src[f] * gain;
        return;
    }
    // Scales 16-bit samples to -1..1 and applies the gain in one factor: with gain 0.5, a sample
    // of -32768 adds -0.5.
    const float scale = gain / 32768.0f;
    if (clip.channels == 1) {
        const std::int16_t* src = clip.pcm.data() + from;
        for (std::size_t f = 0; f < count; ++f) {
            const float v = static_cast<float>(src[f]) * scale;
            out[2 * f] += v;
            out[2 * f + 1] += v;
        }
        return;
    }
    const std::int16_t* src = clip.pcm.data() + 2 * from;
    for (std::size_t f = 0; f < 2 * count; ++f)
        out[f] += static_cast<float>(src[f]) * scale;
}
}  // namespace

// The loop flag and the volume belong to the channel and outlive the track.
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

// The position is left alone, so unpauseMusic() goes on from the same frame.
void AudioMixer::pauseMusic() {
    if (!playing_)
        return;
    playing_ = false;
    paused_ = true;
}

// Acts only on a paused track, so a stopped one is not started by it.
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
    if (!clip || clip->frameCount() == 0)
        return;
    // New voices go to the back and removals keep the order, so the front is the oldest.
    if (voices_.size() >= maxVoices)
        voices_.erase(voices_.begin());
    voices_.push_back({std::move(clip), 0, std::max(0.0f, volumeScale)});
}

void AudioMixer::mix(float* out, std::size_t frameCount) {
    std::fill(out, out + frameCount * 2, 0.0f);
    // An empty track must not enter the loop: each pass would mix no frames, and a looping track
    // would never leave it.
    if (playing_ && music_ && music_->frameCount() > 0) {
        const std::size_t n = music_->frameCount();
        for (std::size_t f = 0; f < frameCount;) {
            // The end is noticed only when more frames are wanted, so a track that ends exactly
            // with a block counts as playing until the next one.
            if (musicPosition_ >= n) {
                if (!loop_) {
                    playing_ = false;
                    musicPosition_ = 0;
                    break;
                }
                musicPosition_ = 0;
            }
            // Up to the end of the block or the track, whichever is nearer: at frame 2000 of 3000,
            // a looping track fills a 2048-frame block with 1000 frames, then 1048 from its start.
            const std::size_t todo = std::min(frameCount - f, n - musicPosition_);
            addFrames(out + 2 * f, *music_, musicPosition_, todo, musicVolume_);
            musicPosition_ += todo;
            f += todo;
        }
    }
    for (Voice& v : voices_) {
        // Cannot wrap below zero, as empty clips are refused and finished voices are removed after
        // each block.
        const std::size_t todo = std::min(frameCount, v.clip->frameCount() - v.position);
        addFrames(out, *v.clip, v.position, todo, v.scale * effectsVolume_);
        v.position += todo;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.position >= v.clip->frameCount(); });
    // Many loud voices at once are kept from wrapping around.
    for (std::size_t i = 0; i < frameCount * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
