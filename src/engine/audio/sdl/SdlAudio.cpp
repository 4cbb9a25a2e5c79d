/*
 * Connects game calls to an SDL device whose thread pulls sound from the mixer. Calls reach the
 * mixer under the device lock, which SDL also holds while it runs callback(). Clips are read and
 * converted by load() before that lock is taken, so slow file work does not hold up the sound. The
 * clip cache, the failed set, the current clip and the loop flag are not touched by the callback
 * and are used without the lock.
 */
#include "engine/audio/sdl/SdlAudio.h"

#include <cstring>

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

// Looks in the cache, then among the failed paths, and only then at the disk. A failed path is
// remembered for the life of the device, so a file added later is not picked up.
AudioMixer::ClipPtr SdlAudio::load(const AudioClip& clip) {
    if (!clip)
        return nullptr;
    if (auto it = cache_.find(clip.path); it != cache_.end())
        return it->second;
    if (failed_.count(clip.path))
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
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, spec_.freq) < 0) {
        SDL_FreeWAV(buffer);
        return fail(SDL_GetError());
    }
    // SDL converts in place, so the buffer needs room for the largest stage. Mono 16-bit at the
    // device's rate grows fourfold: 2 bytes a frame become 8.
    std::vector<Uint8> work(static_cast<std::size_t>(length) *
                            static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        return fail(SDL_GetError());
    // len_cvt is set by the conversion; when none was needed, the loaded length stands.
    const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
    auto data = std::make_shared<AudioMixer::Clip>();
    data->frames.resize(bytes / sizeof(float));
    std::memcpy(data->frames.data(), work.data(), data->frames.size() * sizeof(float));
    cache_[clip.path] = data;
    return data;
}

void SdlAudio::setMusicClip(const AudioClip& clip) {
    musicClip_ = clip;
    // A failed load leaves the mixer without a track, so playMusic() does nothing, though
    // musicClip() still reports the requested path.
    AudioMixer::ClipPtr data = load(clip);
    Lock lock(device_);
    mixer_.setMusic(std::move(data));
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
