#include "engine/audio/sdl/SdlAudio.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kRate = 44100;

// Compares whole path parts, so "Audio/../x" is refused while "Audio/a..b" passes. A NUL is
// refused because load() hands the path on as a C string, which would end there.
bool insideRoot(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return path.find('\0') == std::string::npos;
}
}  // namespace

// Holds the device lock for a scope; copying is deleted because a copy would unlock a second time.
class SdlAudio::Lock {
  public:
    explicit Lock(SDL_AudioDeviceID d) : d_(d) { SDL_LockAudioDevice(d_); }
    ~Lock() { SDL_UnlockAudioDevice(d_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    SDL_AudioDeviceID d_;
};

std::unique_ptr<SdlAudio> SdlAudio::open(std::filesystem::path resourceRoot, std::string& error) {
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    audio->root_ = std::move(resourceRoot);
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // In frames: 1024 at 44100 Hz is about 23 ms of sound for each callback.
    want.samples = 1024;
    want.callback = &SdlAudio::callback;
    want.userdata = audio.get();
    // The first pass uses SDL's own choice of driver, the second the dummy one. When the second
    // succeeds, `error` still holds the first pass's reason, so callers must judge by the returned
    // pointer.
    for (int attempt = 0; attempt < 2 && !audio->device_; ++attempt) {
        if (attempt == 1) {
            // No sound card (or none that opens): the dummy driver keeps the game's timing the same.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            // SDL picks its driver when the audio subsystem starts, so the hint must be set before
            // the next SDL_InitSubSystem().
            SDL_SetHint("SDL_AUDIODRIVER", "dummy");
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            continue;
        }
        // Allowing no changes makes SDL convert for the hardware itself, so the callback gets the
        // stereo floats that mix() writes.
        audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &audio->spec_, 0);
        if (!audio->device_)
            error = SDL_GetError();
    }
    if (!audio->device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    audio->driver_ = driver ? driver : "";
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(audio->device_, 0);
    log::info("SdlAudio: device open. driver={} rate={}", audio->driver_, audio->spec_.freq);
    return audio;
}

SdlAudio::~SdlAudio() {
    // Without a device, open() has already shut the subsystem down.
    if (!device_)
        return;
    // Closing ends the callbacks, which must happen before mixer_ is destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, Uint8* stream, int len) {
    auto* audio = static_cast<SdlAudio*>(self);
    // A stereo float frame takes 8 bytes, so a length of 8192 asks for 1024 frames.
    audio->mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / (2 * sizeof(float)));
}

AudioMixer::ClipPtr SdlAudio::load(const AudioClip& clip) {
    if (!clip)
        return nullptr;
    if (auto it = cache_.find(clip.path); it != cache_.end())
        return it->second;
    AudioMixer::ClipPtr data = read(clip);
    if (data)
        cache_[clip.path] = data;
    return data;
}

AudioMixer::ClipPtr SdlAudio::read(const AudioClip& clip) {
    if (!clip || failed_.count(clip.path))
        return nullptr;
    auto fail = [&](const std::string& why) -> AudioMixer::ClipPtr {
        failed_.insert(clip.path);
        log::warning("SdlAudio: clip not played. path={} reason={}", clip.path, why);
        return nullptr;
    };
    if (!insideRoot(clip.path))
        return fail("path leaves the resource folder");
    const std::filesystem::path file = root_ / (clip.path + ".wav");
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length))
        return fail(SDL_GetError());
    // To 16-bit samples at the device's rate, mono kept mono (the mixer spreads it on both sides),
    // through a stream fed a block at a time, straight into the clip's samples: no buffer of
    // several times the file's size is needed for the steps in between. The stream can hold back
    // the last of what it was given even when flushed, so silence follows the clip's own frames and
    // the result is cut to the length the clip has at the device's rate.
    const int channels = spec.channels == 1 ? 1 : 2;
    const std::size_t inFrameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) *
                                     static_cast<std::size_t>(spec.channels);
    SDL_AudioStream* stream = inFrameBytes
                                  ? SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                                       static_cast<Uint8>(channels), spec_.freq)
                                  : nullptr;
    if (!stream) {
        SDL_FreeWAV(buffer);
        return fail(SDL_GetError());
    }
    const std::size_t inFrames = length / inFrameBytes;
    const auto frames =
        static_cast<std::size_t>(static_cast<double>(inFrames) * spec_.freq / spec.freq + 0.5);
    auto data = std::make_shared<AudioMixer::Clip>();
    data->channels = channels;
    const std::size_t block = 1024 * inFrameBytes;
    std::vector<Uint8> silence(4 * block, spec.silence);
    std::vector<std::int16_t> out(4096);
    data->pcm.reserve(frames * static_cast<std::size_t>(channels) + out.size());
    bool ok = true;
    auto drain = [&] {
        for (int got = 1; ok && got > 0;) {
            got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(std::int16_t)));
            ok = got >= 0;
            if (got > 0)
                data->pcm.insert(data->pcm.end(), out.begin(),
                                 out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(got) /
                                                                           sizeof(std::int16_t)));
        }
    };
    const std::size_t usable = inFrames * inFrameBytes;
    for (std::size_t at = 0; ok && at < usable; at += block) {
        ok = SDL_AudioStreamPut(stream, buffer + at, static_cast<int>(std::min(block, usable - at))) == 0;
        drain();
    }
    SDL_FreeWAV(buffer);
    ok = ok && SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0 &&
         SDL_AudioStreamFlush(stream) == 0;
    drain();
    if (!ok) {
        const std::string why = SDL_GetError();
        SDL_FreeAudioStream(stream);
        return fail(why);
    }
    SDL_FreeAudioStream(stream);
    // Cut, not shrunk: the few samples of room past the end were reserved but never written.
    data->pcm.resize(std::min(data->pcm.size(), frames * static_cast<std::size_t>(channels)));
    return data;
}

void SdlAudio::setMusicClip(const AudioClip& clip) {
    musicClip_ = clip;
    // Music is the largest of the clips and only one track plays at a time: the track is held
    // while it is the music, not cached, and asked again it is the one already held.
    AudioMixer::ClipPtr data;
    {
        Lock lock(device_);
        if (clip && clip.path == musicPath_)
            data = mixer_.music();
    }
    if (!data) {
        Lock lock(device_);
        mixer_.setMusic(nullptr);  // the old track goes before the new one is read
        musicPath_.clear();
    }
    if (!data)
        data = read(clip);
    Lock lock(device_);
    musicPath_ = data ? clip.path : std::string();
    mixer_.setMusic(std::move(data));
}

AudioMixer::ClipPtr SdlAudio::music() const {
    Lock lock(device_);
    return mixer_.music();
}

void SdlAudio::setMusicLoop(bool loop) {
    // A copy kept on this side lets musicLoops() answer without the lock.
    loop_ = loop;
    Lock lock(device_);
    mixer_.setMusicLoop(loop);
}

void SdlAudio::playMusic() {
    Lock lock(device_);
    mixer_.playMusic();
}

void SdlAudio::stopMusic() {
    Lock lock(device_);
    mixer_.stopMusic();
}

void SdlAudio::pauseMusic() {
    Lock lock(device_);
    mixer_.pauseMusic();
}

void SdlAudio::unpauseMusic() {
    Lock lock(device_);
    mixer_.unpauseMusic();
}

bool SdlAudio::musicPlaying() const {
    Lock lock(device_);
    return mixer_.musicPlaying();
}

bool SdlAudio::musicPaused() const {
    Lock lock(device_);
    return mixer_.musicPaused();
}

void SdlAudio::setMusicVolume(float volume) {
    Lock lock(device_);
    mixer_.setMusicVolume(volume);
}

float SdlAudio::musicVolume() const {
    Lock lock(device_);
    return mixer_.musicVolume();
}

void SdlAudio::playOneShot(const AudioClip& clip, float volumeScale) {
    // Voice and cache share the same samples, so firing a cached clip again copies no sound data.
    AudioMixer::ClipPtr data = load(clip);
    if (!data)
        return;
    Lock lock(device_);
    mixer_.playOneShot(std::move(data), volumeScale);
}

void SdlAudio::setEffectsVolume(float volume) {
    Lock lock(device_);
    mixer_.setEffectsVolume(volume);
}

float SdlAudio::effectsVolume() const {
    Lock lock(device_);
    return mixer_.effectsVolume();
}

std::size_t SdlAudio::activeVoices() const {
    Lock lock(device_);
    return mixer_.activeVoices();
}

}  // namespace engine
