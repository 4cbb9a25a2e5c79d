/*
 * Plays the game's sound in a browser by letting the page's audio context pull blocks from the
 * software mixer. Clips are read from WAV files, converted once to stereo floats at the context's
 * rate and kept in a cache. The page's script node asks for a block, the exported function passes
 * the request to mix(), and the script splits the interleaved result into left and right. These
 * callbacks arrive as events on the page's main thread, between the program's own calls, which is
 * why the mixer is used without a lock.
 */
#include "engine/audio/web/WebAudio.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Purely textual: a ".." part is refused even where the path would end up inside the folder again,
// as in "a/../b".
bool insideRoot(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..")
            return false;
    return path.find('\0') == std::string::npos;
}

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 in hex
// gives 44100.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Makes the page's context (suspended until the first touch, click or key) and its pull, which
// calls back into `self` for every block; the context's rate, or 0 without Web Audio.
// The body is JavaScript.
// clang-format off
EM_JS(int, web_audio_open, (void* self), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context)
        return 0;
    const context = new Context();
    const frames = 2048;
    const node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = function(event) {
        const out = event.outputBuffer;
        const left = out.getChannelData(0), right = out.getChannelData(1);
        // The call returns a byte address, and shifting it by 2 makes it an index into the float
        // view of the heap. The samples are copied out at once, since the next block reuses the
        // same buffer.
        const at = Module._quillory_web_audio_mix(self, out.length) >> 2;
        for (let i = 0; i < out.length; ++i) {
            left[i] = HEAPF32[at + 2 * i];
            right[i] = HEAPF32[at + 2 * i + 1];
        }
    };
    node.connect(context.destination);
    const resume = function() {
        // Browsers let a context start only from a user's gesture. The listeners stay registered,
        // so a context suspended later is resumed by the next gesture too.
        if (context.state !== "running")
            context.resume();
    };
    for (const type of ["pointerdown", "touchend", "mousedown", "keydown"])
        document.addEventListener(type, resume, {capture: true});
    Module.quilloryAudio = context;
    Module.quilloryAudioNode = node;
    return context.sampleRate | 0;
});
// clang-format on

// The body is JavaScript.
// clang-format off
EM_JS(void, web_audio_close, (), {
    if (Module.quilloryAudioNode)
        Module.quilloryAudioNode.disconnect();
    if (Module.quilloryAudio)
        Module.quilloryAudio.close();
    Module.quilloryAudio = Module.quilloryAudioNode = undefined;
});
// clang-format on

}  // namespace

// C linkage and the keep-alive mark preserve the name that the script calls with a leading
// underscore.
extern "C" EMSCRIPTEN_KEEPALIVE const float* quillory_web_audio_mix(WebAudio* self, int frames) {
    return self->mix(frames);
}

// Walks the file's chunks for the format and the samples, then resamples linearly to `rate`, which
// must be positive. `frames` is written only once the file has been accepted.
bool readWavStereo(const std::filesystem::path& file, int rate, std::vector<float>& frames,
                   std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    int channels = 0, sourceRate = 0, bits = 0;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        // The loop condition guarantees the 8 bytes of chunk header, so `body` is at most the
        // file's size and the subtraction below cannot wrap.
        const std::size_t size = le32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        // A chunk claiming more bytes than remain ends the walk; what was found before it still
        // counts, and a cut-off data chunk leaves `data` null.
        if (size > bytes.size() - body)
            break;
        // The fields read below reach up to byte 15 of the chunk.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            if (le16(&bytes[body]) != 1) {
                error = "not PCM";
                return false;
            }
            channels = le16(&bytes[body + 2]);
            sourceRate = static_cast<int>(le32(&bytes[body + 4]));
            bits = le16(&bytes[body + 14]);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            data = &bytes[body];
            dataSize = size;
        }
        // Chunks are padded to an even length: a 5-byte body is followed by one filler byte that
        // its size does not count.
        at = body + size + (size & 1);
    }
    // Checked after the walk, so the order of the format and data chunks does not matter.
    if (!data || bits != 16 || (channels != 1 && channels != 2) || sourceRate <= 0) {
        error = "not 16-bit PCM in one or two channels";
        return false;
    }
    const std::size_t sourceFrames = dataSize / (2 * static_cast<std::size_t>(channels));
    auto sample = [&](std::size_t frame, int channel) {
        // The remainder sends both output sides to channel 0 of a mono file, while stereo channels
        // keep their own.
        const std::size_t i =
            (frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel % channels)) * 2;
        return static_cast<float>(static_cast<std::int16_t>(le16(data + i))) / 32768.0f;
    };
    // Source frames per output frame: from 22050 to 44100 Hz the step is 0.5, so 100 frames become
    // 200, and output frame 3 lies at 1.5, halfway between source frames 1 and 2.
    const double step = static_cast<double>(sourceRate) / rate;
    const std::size_t outFrames =
        sourceFrames ? static_cast<std::size_t>(static_cast<double>(sourceFrames) / step) : 0;
    frames.assign(outFrames * 2, 0.0f);
    for (std::size_t f = 0; f < outFrames; ++f) {
        const double at = static_cast<double>(f) * step;
        const std::size_t a = static_cast<std::size_t>(at);
        // The last source frame has no successor and is blended with itself, which holds its
        // value.
        const std::size_t b = a + 1 < sourceFrames ? a + 1 : a;
        const float t = static_cast<float>(at - static_cast<double>(a));
        for (int c = 0; c < 2; ++c)
            frames[2 * f + static_cast<std::size_t>(c)] = sample(a, c) + (sample(b, c) - sample(a, c)) * t;
    }
    return true;
}

std::unique_ptr<WebAudio> WebAudio::open(std::filesystem::path resourceRoot, std::string& error) {
    std::unique_ptr<WebAudio> audio(new WebAudio());
    audio->root_ = std::move(resourceRoot);
    // The page keeps this raw pointer for its callbacks, so the object must stay at its address;
    // handing on the unique_ptr does not move it.
    const int rate = web_audio_open(audio.get());
    if (rate <= 0) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    // Set before any clip can be loaded, because load() resamples to this rate and the cached
    // samples are never converted again.
    audio->rate_ = rate;
    log::info("WebAudio: context made, waiting for the first touch. rate={}", rate);
    return audio;
}

WebAudio::~WebAudio() {
    web_audio_close();
}

// The result points into a member buffer and holds until the next call. A negative count is
// treated as zero.
const float* WebAudio::mix(int frames) {
    buffer_.resize(static_cast<std::size_t>(frames > 0 ? frames : 0) * 2);
    mixer_.mix(buffer_.data(), buffer_.size() / 2);
    return buffer_.data();
}

AudioMixer::ClipPtr WebAudio::load(const AudioClip& clip) {
    if (!clip)
        return nullptr;
    // A clip is read at most once: successes are answered from the cache and failures from the
    // failed set, so the warning is logged only once per path.
    if (auto it = cache_.find(clip.path); it != cache_.end())
        return it->second;
    if (failed_.count(clip.path))
        return nullptr;
    auto fail = [&](const std::string& why) -> AudioMixer::ClipPtr {
        failed_.insert(clip.path);
        log::warning("WebAudio: clip not played. path={} reason={}", clip.path, why);
        return nullptr;
    };
    if (!insideRoot(clip.path))
        return fail("path leaves the resource folder");
    // Only the float frames are filled, so the mixer takes its stereo float path for these clips.
    auto data = std::make_shared<AudioMixer::Clip>();
    std::string error;
    if (!readWavStereo(root_ / (clip.path + ".wav"), rate_, data->frames, error))
        return fail(error);
    cache_[clip.path] = data;
    return data;
}

// A clip that cannot be loaded clears the mixer's track, and playMusic() then does nothing, though
// musicClip_ still holds the clip asked for.
void WebAudio::setMusicClip(const AudioClip& clip) {
    musicClip_ = clip;
    mixer_.setMusic(load(clip));
}

void WebAudio::playOneShot(const AudioClip& clip, float volumeScale) {
    if (AudioMixer::ClipPtr data = load(clip))
        mixer_.playOneShot(std::move(data), volumeScale);
}

}  // namespace engine
