#include "game/art/SoundSynth.h"

#include <algorithm>
#include <array>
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

// The music: tracks of a minute or more built from sections (intro, theme, answer, bridge, return),
// each a few bars over its own chord row, so that a player hears a tune develop instead of one
// loop. A section's melody is drawn from the chord and the scale with noise seeded by the section's
// motif, so a theme that comes back is recognisable, and its second pass varies the closing bar.
// Tracks are loops: what sounds past the end comes round to the start.
struct Section {
    int bars = 4;
    std::array<std::array<float, 3>, 4> chords{};  // a chord per bar, repeated every four bars
    std::uint32_t motif = 1;                       // seeds the melody; equal motifs give one theme
    float melody = 1.0f;                           // 0 silent .. 1 full; above 0.5 also plays eighths
    float drums = 0.0f;                            // 0 none .. 1 full kit
    float bass = 1.0f;
    float padGain = 1.0f;
    float lift = 0.0f;  // semitones the melody is raised by (an answer sung higher)
};

struct Song {
    float bpm = 100.0f;
    std::vector<Section> sections;
    std::array<float, 5> scale{};  // pentatonic degrees above the key's root (midi notes, octave 5)
    float leadGain = 0.12f;
    float leadDecay = 4.0f;
    bool bellLead = false;  // a bell instead of a pluck for the tune
    float bassDecay = 5.0f;
    bool walkingBass = true;  // root and fifth on the beats, else root and octave on the off-beats
};

std::vector<float> compose(const Song& song) {
    const float beat = 60.0f / song.bpm;
    int totalBars = 0;
    for (const Section& sec : song.sections)
        totalBars += sec.bars;
    Buffer b(beat * 4.0f * static_cast<float>(totalBars), true);
    float t0 = 0.0f;
    std::map<std::uint32_t, int> passes;  // how often a motif has been heard
    for (const Section& sec : song.sections) {
        const int pass = passes[sec.motif]++;
        for (int bar = 0; bar < sec.bars; ++bar) {
            const auto& chord = sec.chords[static_cast<std::size_t>(bar % 4)];
            const float start = t0 + static_cast<float>(bar) * 4.0f * beat;
            if (sec.padGain > 0.0f)
                pad(b, start, 4.0f * beat, {chord[0], chord[1], chord[2]}, 0.045f * sec.padGain);
            const float root = chord[0] - 24.0f;
            for (int k = 0; k < 4 && sec.bass > 0.0f; ++k) {
                const float at = start + static_cast<float>(k) * beat;
                if (song.walkingBass) {
                    pluck(b, at, root + (k == 2 ? 7.0f : 0.0f), 0.2f * sec.bass, beat * 0.95f,
                          song.bassDecay);
                } else {
                    pluck(b, at, root, 0.22f * sec.bass, beat * 0.5f, song.bassDecay);
                    pluck(b, at + 0.5f * beat, root + 12.0f, 0.11f * sec.bass, beat * 0.4f,
                          song.bassDecay + 1.0f);
                }
            }
            for (int k = 0; k < 8 && sec.drums > 0.0f; ++k) {
                const float at = start + static_cast<float>(k) * 0.5f * beat;
                const auto seed = static_cast<std::uint32_t>(bar * 8 + k + 3);
                if (k % 2 == 1)  // a soft hat on the off-beats
                    noise(b, at, 0.05f, 0.045f * sec.drums, 60.0f, 0.9f, true, seed);
                if (k == 0 || (k == 5 && sec.drums > 0.6f))  // a thump to lean on
                    tone(b, {at, 0.18f, 110.0f, 45.0f, 0.28f * sec.drums, 18.0f, 0.002f});
                if (k == 4 && sec.drums > 0.4f)  // a brushed snare
                    noise(b, at, 0.14f, 0.07f * sec.drums, 22.0f, 0.5f, false, seed + 100);
            }
            if (sec.melody <= 0.0f)
                continue;
            // The tune: a note a beat (and eighths in busy sections), chord tones on strong beats.
            Noise n;
            const bool closing = bar % 4 == 3;
            n.state = sec.motif * 7919u + static_cast<std::uint32_t>(bar % 4) * 104729u +
                      (closing && pass % 2 == 1 ? 0x9e37u : 0u);
            const int steps = sec.melody > 0.5f ? 8 : 4;
            for (int k = 0; k < steps; ++k) {
                const float r = 0.5f * (n.next() + 1.0f);
                const bool strong = steps == 4 || k % 2 == 0;
                if (!strong && r < 0.45f)
                    continue;  // rests keep the eighths from running on
                float note;
                if (strong && (k == 0 || r < 0.5f)) {
                    note = chord[static_cast<std::size_t>(k * 7 + bar) % 3] + 12.0f;
                } else {
                    const auto degree = static_cast<std::size_t>(std::min(4.0f, r * 5.0f));
                    note = song.scale[degree];
                }
                if (closing && k == steps - 1)
                    note = chord[0] + 12.0f;  // a phrase comes home to its chord
                note += sec.lift;
                const float at = start + static_cast<float>(k) * 4.0f * beat / static_cast<float>(steps);
                const float gain = song.leadGain * (strong ? 1.0f : 0.7f) * std::min(1.0f, sec.melody * 1.4f);
                if (song.bellLead)
                    bell(b, at, note, gain, beat * 1.2f);
                else
                    pluck(b, at, note, gain, beat * 1.6f, song.leadDecay);
            }
        }
        t0 += static_cast<float>(sec.bars) * 4.0f * beat;
    }
    return done(b, 0.6f);
}

using Row = std::array<std::array<float, 3>, 4>;

std::vector<float> musicCalm() {
    // 84 BPM, 22 bars (about 63 s): a pad-only opening, a theme on C - Am - F - G, an answer on
    // F - G - Em - Am sung higher, a bare bridge and the theme again.
    const Row home{{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
    const Row answer{{{53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}}};
    const Row bridge{{{50, 53, 57}, {55, 59, 62}, {48, 52, 55}, {55, 59, 62}}};
    Song s;
    s.bpm = 84.0f;
    s.scale = {72, 74, 76, 79, 81};
    s.leadGain = 0.12f;
    s.sections = {
        {2, home, 1, 0.0f, 0.0f, 0.6f, 1.2f},          {4, home, 2, 0.45f, 0.0f, 1.0f, 1.0f},
        {4, answer, 3, 0.45f, 0.0f, 1.0f, 1.0f, 2.0f}, {4, home, 2, 0.45f, 0.0f, 1.0f, 1.0f},
        {4, bridge, 4, 0.3f, 0.0f, 0.5f, 1.3f},        {4, home, 2, 0.45f, 0.0f, 1.0f, 0.9f},
    };
    return compose(s);
}

std::vector<float> musicPlayful() {
    // 116 BPM, 31 bars (about 64 s): bouncy off-beat bass, a light kit, a theme on F - G - Em - Am
    // with eighths, a higher answer, a half-time break and the theme back with the full kit.
    const Row home{{{65, 69, 72}, {67, 71, 74}, {64, 67, 71}, {69, 72, 76}}};
    const Row answer{{{62, 65, 69}, {67, 71, 74}, {60, 64, 67}, {65, 69, 72}}};
    const Row breakRow{{{69, 72, 76}, {65, 69, 72}, {60, 64, 67}, {67, 71, 74}}};
    Song s;
    s.bpm = 116.0f;
    s.scale = {72, 74, 77, 79, 81};
    s.leadGain = 0.1f;
    s.bellLead = true;
    s.bassDecay = 9.0f;
    s.walkingBass = false;
    s.sections = {
        {3, home, 1, 0.0f, 0.5f, 1.0f, 0.6f},         {4, home, 2, 0.8f, 0.6f, 1.0f, 0.6f},
        {4, answer, 3, 0.8f, 0.6f, 1.0f, 0.6f, 3.0f}, {4, home, 2, 0.8f, 0.8f, 1.0f, 0.6f},
        {4, breakRow, 4, 0.4f, 0.2f, 0.6f, 1.0f},     {4, answer, 3, 0.8f, 0.8f, 1.0f, 0.6f, 3.0f},
        {8, home, 2, 0.8f, 1.0f, 1.0f, 0.6f},
    };
    return compose(s);
}

std::vector<float> musicJourney() {
    // For the later bands: 100 BPM in D minor, 26 bars (about 62 s), a walking bass under a plucked
    // tune that wanders further (Dm - Bb - F - C, then Gm - A), the kit coming and going.
    const Row home{{{62, 65, 69}, {58, 62, 65}, {53, 57, 60}, {60, 64, 67}}};
    const Row climb{{{55, 58, 62}, {57, 61, 64}, {62, 65, 69}, {57, 61, 64}}};
    const Row calm{{{58, 62, 65}, {53, 57, 60}, {55, 58, 62}, {57, 61, 64}}};
    Song s;
    s.bpm = 100.0f;
    s.scale = {74, 77, 79, 81, 84};
    s.leadGain = 0.12f;
    s.leadDecay = 5.0f;
    s.bassDecay = 6.0f;
    s.sections = {
        {2, home, 1, 0.0f, 0.3f, 1.0f, 1.0f},        {4, home, 2, 0.7f, 0.5f, 1.0f, 0.8f},
        {4, climb, 3, 0.7f, 0.7f, 1.0f, 0.8f, 2.0f}, {4, calm, 4, 0.4f, 0.0f, 0.7f, 1.2f},
        {4, home, 2, 0.7f, 0.9f, 1.0f, 0.8f},        {4, climb, 3, 0.7f, 0.9f, 1.0f, 0.8f, 5.0f},
        {4, home, 2, 0.45f, 0.3f, 1.0f, 1.0f},
    };
    return compose(s);
}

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
        {"musicJourney", musicJourney},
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
    static const std::vector<std::string> names = {"musicCalm", "musicPlayful", "musicJourney"};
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
