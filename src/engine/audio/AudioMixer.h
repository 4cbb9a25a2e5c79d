#pragma once
// The software mixer behind a real audio device: one music voice that may loop and any number of
// overlapping one-shot voices, mixed into interleaved stereo float frames. Not thread-safe by
// itself: the audio backend holds its device lock around every call (the mixing runs on the
// device's thread). Clips are shared and immutable once made.
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace engine {

// Sample buffers of a megabyte or more are mappings of their own, which go back to the system
// when freed: from the heap, a freed music track would stay with the process as free room.
template <class T>
struct SampleAllocator {
    using value_type = T;
    static constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
    SampleAllocator() = default;
    template <class U>
    explicit SampleAllocator(const SampleAllocator<U>&) {}
    T* allocate(std::size_t n) {
#if defined(__linux__)
        if (n * sizeof(T) >= kMappedBytes) {
            void* p =
                ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
#if defined(__linux__)
        if (n * sizeof(T) >= kMappedBytes) {
            ::munmap(p, n * sizeof(T));
            return;
        }
#endif
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const SampleAllocator<U>&) const {
        return true;
    }
};

class AudioMixer {
  public:
    // A clip's samples at the mixer's rate: interleaved stereo floats, or (when `frames` is empty)
    // the 16-bit samples of a file, mono or interleaved stereo, which take a quarter to an eighth of
    // the room (a minute of mono music: 5 MB instead of 21).
    struct Clip {
        std::vector<float> frames;
        std::vector<std::int16_t, SampleAllocator<std::int16_t>> pcm;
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
