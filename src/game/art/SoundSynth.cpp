/*
 * Synthesises the game's sound effects and two looping music beds as mono samples. Each sound has
 * a recipe that makes a buffer, adds tones and noise into it layer by layer, and passes it to a
 * last step that finishes it and hands out the samples. Rendering looks a recipe up by name and
 * runs it; writing goes through the two name lists and saves a WAV file for each. The noise starts
 * from fixed seeds, so a sound comes out the same each time.
 */
#include "game/art/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/audio/WavFile.h"

namespace Quillory {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRate = static_cast<float>(SoundSynth::sampleRate);

// Deterministic noise.
struct Noise {
    std::uint32_t state = 0x1234567u;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to -1 up to just under 1: 0 gives -1 and
        // 8388608 gives 0. The low bits of such a generator repeat quickly and are dropped.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

float midi(float note) {
    // Note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz and 60 about 261.6
    // Hz.
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

struct Buffer {
    std::vector<float> s;
    bool wrap = false;  // loops: what runs past the end comes round to the start
    explicit Buffer(float seconds, bool loop = false)
        : s(static_cast<std::size_t>(seconds * kRate), 0.0f), wrap(loop) {}
    // Sounds are mixed by adding, and nothing is clipped here. With 10 samples, index 12 lands on
    // 2 in a looping buffer and is dropped in any other. The empty check keeps the modulo from
    // dividing by zero.
    void add(std::size_t i, float v) {
        if (i < s.size())
            s[i] += v;
        else if (wrap && !s.empty())
            s[i % s.size()] += v;
    }
};

// A tone with an exponential decay, a short attack, a pitch glide and a few harmonics.
struct Tone {
    // Recipes fill these fields by position, so a new order would change the sounds. {0, 0.09f,
    // 900, 620, 0.5f, 30, 0.001f, 0.2f} starts at 0, lasts 0.09 s, glides from 900 to 620 Hz at
    // gain 0.5, decays at 30, has a 1 ms attack and h2 at 0.2.
    float start = 0.0f;   // seconds
    float length = 0.2f;  // seconds
    float freq = 440.0f;
    float freqEnd = 0.0f;  // 0: no glide
    float gain = 0.3f;
    float decay = 8.0f;     // per second
    float attack = 0.004f;  // seconds
    float h2 = 0.0f, h3 = 0.0f, h4 = 0.0f;
    float vibrato = 0.0f;  // Hz of wobble depth (at 6 Hz)
};

void tone(Buffer& b, const Tone& t) {
    const auto first = static_cast<std::size_t>(t.start * kRate);
    const auto count = static_cast<std::size_t>(t.length * kRate);
    float phase = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float time = static_cast<float>(i) / kRate;
        const float u = time / t.length;
        // The glide moves by equal ratios, which the ear hears as even steps: from 400 to 1200 Hz
        // the halfway point is 693, not 800. The start frequency must be above zero.
        float f = t.freqEnd > 0.0f ? t.freq * std::pow(t.freqEnd / t.freq, u) : t.freq;
        f += t.vibrato * std::sin(2.0f * kPi * 6.0f * time);
        // The phase is summed sample by sample because f changes along the way; working it out
        // from f * time would make the wave jump.
        phase += 2.0f * kPi * f / kRate;
        // The attack is held at 0.1 ms or more, so that an attack of 0 does not divide by zero.
        const float env = std::min(1.0f, time / std::max(t.attack, 1e-4f)) * std::exp(-t.decay * time) *
                          std::min(1.0f, (t.length - time) / 0.01f);  // no click at the end
        const float v = std::sin(phase) + t.h2 * std::sin(2.0f * phase) + t.h3 * std::sin(3.0f * phase) +
                        t.h4 * std::sin(4.0f * phase);
        b.add(first + i, v * env * t.gain);
    }
}

// Filtered noise: `bright` 0..1 sets a one-pole low-pass (1 = unfiltered); highPass removes the low end.
void noise(Buffer& b, float start, float length, float gain, float decay, float bright, bool highPass = false,
           std::uint32_t seed = 7) {
    Noise n;
    n.state = seed;
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    float lp = 0.0f, prev = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float time = static_cast<float>(i) / kRate;
        // The output moves the fraction `bright` of the way to each new sample: 1 follows it
        // exactly, 0.25 smooths it to a duller sound and 0 would stay silent.
        lp += bright * (n.next() - lp);
        float v = lp;
        if (highPass) {
            v = lp - prev;
            prev = lp;
        }
        const float env =
            std::min(1.0f, time / 0.002f) * std::exp(-decay * time) * std::min(1.0f, (length - time) / 0.01f);
        b.add(first + i, v * env * gain);
    }
}

void pluck(Buffer& b, float start, float note, float gain, float length = 0.5f, float decay = 6.0f) {
    tone(b, {start, length, midi(note), 0.0f, gain, decay, 0.003f, 0.35f, 0.12f, 0.05f});
}

void bell(Buffer& b, float start, float note, float gain, float length = 0.5f) {
    tone(b, {start, length, midi(note), 0.0f, gain, 7.0f, 0.002f, 0.0f, 0.0f, 0.25f});
    // The second tone lies at 2.76 times the pitch, not at a whole multiple, which gives the
    // metallic ring. It is shorter and dies away twice as fast.
    tone(b, {start, length * 0.6f, midi(note) * 2.76f, 0.0f, gain * 0.18f, 14.0f, 0.002f});
}

void normalise(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s)
        m = std::max(m, std::abs(v));
    // The loudest sample ends up at `peak`: with a maximum of 0.5 and a peak of 0.8 all are
    // multiplied by 1.6. So the gains in a recipe only balance its layers against each other.
    // Silence is left alone, as it would divide by zero.
    if (m > 0.0f)
        for (float& v : s)
            v *= peak / m;
}

using Maker = std::function<std::vector<float>()>;

std::vector<float> done(Buffer& b, float peak = 0.8f) {
    // A looping buffer gets no fade, which would leave a dip at the seam.
    if (!b.wrap) {
        // Whatever still sounds at the end fades out over the last 8 ms instead of clicking off.
        const std::size_t fade = std::min(b.s.size(), static_cast<std::size_t>(0.008f * kRate));
        for (std::size_t i = 0; i < fade; ++i)
            b.s[b.s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    normalise(b.s, peak);
    // Moves the samples out, so the buffer is spent and this has to be a recipe's last step.
    return std::move(b.s);
}

// A pad chord: soft sines with a slow swell, for the music beds.
void pad(Buffer& b, float start, float length, std::initializer_list<float> notes, float gain) {
    for (float n : notes) {
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        float phase = 0.0f;
        const float f = midi(n);
        for (std::size_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += 2.0f * kPi * f / kRate;
            // Half a sine over the note, squared in the sum: zero at both ends, half strength at a
            // quarter of the length and full in the middle. Chords set end to end therefore meet
            // without a click.
            const float env = std::sin(kPi * std::min(1.0f, t / length));
            b.add(first + i, (std::sin(phase) + 0.2f * std::sin(2.0f * phase)) * env * env * gain);
        }
    }
}

std::vector<float> musicCalm() {
    // 96 BPM, four bars: C - Am - F - G, a pad, a walking bass and a pentatonic pluck melody.
    const float beat = 60.0f / 96.0f;
    Buffer b(beat * 16.0f, true);
    const float chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const float bass[4] = {36, 33, 29, 31};
    const float melody[16] = {76, 74, 72, 74, 76, 79, 76, 74, 72, 69, 72, 74, 71, 74, 79, 74};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = static_cast<float>(bar) * 4.0f * beat;
        pad(b, t0, 4.0f * beat, {chords[bar][0], chords[bar][1], chords[bar][2]}, 0.05f);
        // The third beat goes seven semitones up, so the first bar walks 36, 36, 43, 36.
        for (int k = 0; k < 4; ++k)
            pluck(b, t0 + static_cast<float>(k) * beat, bass[bar] + (k == 2 ? 7.0f : 0.0f), 0.22f,
                  beat * 0.95f, 5.0f);
    }
    // Each note lasts 1.6 beats and rings into the next. The last one begins at beat 15, and its
    // final 0.6 beat wraps round to the start of the loop.
    for (int i = 0; i < 16; ++i)
        pluck(b, static_cast<float>(i) * beat, melody[i], 0.12f, beat * 1.6f, 4.0f);
    return done(b, 0.6f);
}

std::vector<float> musicPlayful() {
    // 120 BPM, four bars: F - G - Em - Am, bouncy bass on the off-beats, marimba-like eighths.
    const float beat = 0.5f;
    Buffer b(beat * 16.0f, true);
    const float chords[4][3] = {{65, 69, 72}, {67, 71, 74}, {64, 67, 71}, {69, 72, 76}};
    const float roots[4] = {41, 43, 40, 45};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = static_cast<float>(bar) * 4.0f * beat;
        for (int k = 0; k < 8; ++k) {
            const float t = t0 + static_cast<float>(k) * beat * 0.5f;
            // Steps through the chord two notes at a time and lifts every fourth note an octave.
            // The first bar plays 65, 72, 69, 77, 72, 69, 65, 84.
            const float note = chords[bar][(k * 2 + bar) % 3] + (k % 4 == 3 ? 12.0f : 0.0f);
            tone(b, {t, 0.35f, midi(note), 0.0f, 0.1f, 11.0f, 0.002f, 0.0f, 0.0f, 0.3f});
        }
        for (int k = 0; k < 4; ++k) {
            pluck(b, t0 + static_cast<float>(k) * beat, roots[bar], 0.24f, beat * 0.5f, 9.0f);
            pluck(b, t0 + (static_cast<float>(k) + 0.5f) * beat, roots[bar] + 12.0f, 0.12f, beat * 0.4f,
                  10.0f);
            noise(b, t0 + (static_cast<float>(k) + 0.5f) * beat, 0.05f, 0.05f, 60.0f, 0.9f, true,
                  static_cast<std::uint32_t>(bar * 4 + k + 1));
        }
    }
    return done(b, 0.6f);
}

// Built once, on the first call; the recipes themselves run anew at each render. A new sound needs
// an entry here and its name in one of the lists below, since writeAll goes by those.
const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> m = {
        {"button",
         [] {
             Buffer b(0.09f);
             tone(b, {0, 0.09f, 900, 620, 0.5f, 30, 0.001f, 0.2f});
             return done(b, 0.6f);
         }},
        {"collectCoin",
         [] {
             // The second bell ends at 0.07 + 0.28 = 0.35 s, the buffer's length. Anything longer
             // would be cut off there.
             Buffer b(0.35f);
             bell(b, 0.0f, 83, 0.4f, 0.12f);
             bell(b, 0.07f, 88, 0.45f, 0.28f);
             return done(b, 0.7f);
         }},
        {"selectPiece",
         [] {
             Buffer b(0.1f);
             tone(b, {0, 0.1f, 480, 920, 0.5f, 14, 0.002f, 0.25f});
             return done(b, 0.6f);
         }},
        {"placedPiece",
         [] {
             Buffer b(0.16f);
             tone(b, {0, 0.16f, 190, 120, 0.7f, 22, 0.001f, 0.3f});
             noise(b, 0, 0.05f, 0.25f, 70, 0.25f);
             return done(b, 0.7f);
         }},
        {"cupJumpOut",
         [] {
             Buffer b(0.14f);
             tone(b, {0, 0.14f, 520, 1500, 0.5f, 12, 0.002f, 0.15f});
             return done(b, 0.55f);
         }},
        {"pieceComplete",
         [] {
             Buffer b(0.5f);
             pluck(b, 0.0f, 72, 0.35f, 0.3f);
             pluck(b, 0.07f, 76, 0.35f, 0.3f);
             pluck(b, 0.14f, 79, 0.35f, 0.3f);
             bell(b, 0.21f, 84, 0.35f, 0.29f);
             return done(b, 0.7f);
         }},
        {"pieceSaw",
         [] {
             Buffer b(0.55f);
             tone(b, {0, 0.55f, 110, 140, 0.35f, 1.5f, 0.01f, 0.5f, 0.33f, 0.25f, 25.0f});
             noise(b, 0, 0.55f, 0.25f, 2.0f, 0.6f, true);
             return done(b, 0.6f);
         }},
        {"pieceSpawn",
         [] {
             Buffer b(0.35f);
             tone(b, {0, 0.3f, 400, 1200, 0.35f, 6, 0.004f, 0.2f});
             bell(b, 0.12f, 91, 0.2f, 0.23f);
             return done(b, 0.6f);
         }},
        {"frozenBreak",
         [] {
             Buffer b(0.45f);
             noise(b, 0, 0.4f, 0.5f, 12, 1.0f, true, 3);
             noise(b, 0.05f, 0.3f, 0.3f, 16, 1.0f, true, 11);
             // (i * 5) % 7 gives 0, 5, 3, 1, 6, so the notes jump about between 96 and 102 like
             // splinters instead of climbing.
             for (int i = 0; i < 5; ++i)
                 bell(b, 0.02f + 0.05f * static_cast<float>(i), 96.0f + static_cast<float>((i * 5) % 7),
                      0.15f, 0.2f);
             return done(b, 0.65f);
         }},
        {"hammerSmash",
         [] {
             Buffer b(0.4f);
             tone(b, {0, 0.35f, 110, 55, 0.8f, 12, 0.001f, 0.4f, 0.2f});
             noise(b, 0, 0.15f, 0.6f, 30, 0.7f);
             return done(b, 0.8f);
         }},
        {"blockUnlocked",
         [] {
             Buffer b(0.45f);
             noise(b, 0, 0.03f, 0.4f, 80, 1.0f, true);
             bell(b, 0.04f, 79, 0.35f, 0.2f);
             bell(b, 0.14f, 86, 0.4f, 0.3f);
             return done(b, 0.7f);
         }},
        {"blockBurned",
         [] {
             Buffer b(0.6f);
             tone(b, {0, 0.6f, 220, 80, 0.4f, 4, 0.01f, 0.4f, 0.3f, 0.0f, 8.0f});
             noise(b, 0, 0.6f, 0.35f, 4, 0.35f, false, 5);
             return done(b, 0.65f);
         }},
        {"blockCoolOff",
         [] {
             Buffer b(0.55f);
             noise(b, 0, 0.55f, 0.5f, 5, 0.8f, true, 9);
             tone(b, {0.05f, 0.45f, 1400, 700, 0.12f, 5, 0.02f});
             return done(b, 0.55f);
         }},
        {"magnetPull",
         [] {
             Buffer b(0.6f);
             tone(b, {0, 0.6f, 200, 620, 0.4f, 2.5f, 0.03f, 0.3f, 0.1f, 0.0f, 30.0f});
             return done(b, 0.6f);
         }},
        {"countStar",
         [] {
             Buffer b(0.4f);
             bell(b, 0, 91, 0.5f, 0.4f);
             tone(b, {0, 0.08f, 1200, 2400, 0.1f, 20, 0.001f});
             return done(b, 0.7f);
         }},
        {"levelCompleted",
         [] {
             Buffer b(1.3f);
             const float notes[4] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i)
                 pluck(b, 0.13f * static_cast<float>(i), notes[i], 0.35f, 0.4f, 5.0f);
             pad(b, 0.5f, 0.8f, {72, 76, 79}, 0.12f);
             bell(b, 0.52f, 88, 0.3f, 0.7f);
             return done(b, 0.8f);
         }},
        {"levelFailed",
         [] {
             Buffer b(1.3f);
             const float notes[4] = {67, 66, 65, 64};
             // Three short notes fall by semitones; the fourth is held, sinks by 3 percent and
             // wobbles. It starts at 0.75 s and would last 0.9 s, so the buffer's end at 1.3 s
             // cuts it and the fade in done softens the cut.
             for (int i = 0; i < 4; ++i)
                 tone(b, {0.25f * static_cast<float>(i), i == 3 ? 0.9f : 0.3f, midi(notes[i]),
                          i == 3 ? midi(notes[i]) * 0.97f : 0.0f, 0.35f, 3.0f, 0.01f, 0.3f, 0.1f, 0.0f,
                          i == 3 ? 4.0f : 0.0f});
             return done(b, 0.7f);
         }},
        {"rewarded",
         [] {
             Buffer b(0.8f);
             const float notes[6] = {79, 83, 86, 91, 95, 98};
             for (int i = 0; i < 6; ++i)
                 bell(b, 0.06f * static_cast<float>(i), notes[i], 0.3f, 0.45f);
             noise(b, 0.0f, 0.7f, 0.06f, 4, 1.0f, true, 21);
             return done(b, 0.7f);
         }},
        {"musicCalm", musicCalm},
        {"musicPlayful", musicPlayful},
    };
    return m;
}

}  // namespace

const std::vector<std::string>& SoundSynth::effectNames() {
    static const std::vector<std::string> names = {
        "button",       "collectCoin", "selectPiece", "placedPiece",    "cupJumpOut",    "pieceComplete",
        "pieceSaw",     "pieceSpawn",  "frozenBreak", "hammerSmash",    "blockUnlocked", "blockBurned",
        "blockCoolOff", "magnetPull",  "countStar",   "levelCompleted", "levelFailed",   "rewarded"};
    return names;
}

const std::vector<std::string>& SoundSynth::musicNames() {
    static const std::vector<std::string> names = {"musicCalm", "musicPlayful"};
    return names;
}

std::vector<float> SoundSynth::render(const std::string& name) {
    // An unknown name gives an empty list, not an error.
    auto it = makers().find(name);
    return it == makers().end() ? std::vector<float>{} : it->second();
}

int SoundSynth::writeAll(const std::string& dir) {
    // A failed file is counted and the rest are still tried; 0 means that no write reported a
    // failure.
    int failed = 0;
    for (const auto* list : {&effectNames(), &musicNames()})
        for (const std::string& n : *list)
            if (!engine::writeWavMono16(render(n), sampleRate, std::filesystem::path(dir) / (n + ".wav")))
                ++failed;
    return failed;
}

}  // namespace Quillory
