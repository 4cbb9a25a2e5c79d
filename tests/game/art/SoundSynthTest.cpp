#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Resources.h"
#include "game/art/SoundSynth.h"

namespace Quillory {
namespace {

// Takes the absolute value so that a negative swing counts too: {-0.8, 0.5} gives 0.8. An empty
// clip gives 0.
float peak(const std::vector<float>& s) {
    float m = 0.0f;
    for (float v : s)
        m = std::max(m, std::abs(v));
    return m;
}

TEST(SoundSynth, EveryClipIsAudibleShortAndItsOwn) {
    std::vector<std::vector<float>> all;
    for (const std::string& name : SoundSynth::effectNames()) {
        const auto s = SoundSynth::render(name);
        const float seconds = static_cast<float>(s.size()) / SoundSynth::sampleRate;
        EXPECT_GT(seconds, 0.05f) << name;
        EXPECT_LT(seconds, 1.5f) << name << " is an effect, not a tune";
        EXPECT_GT(peak(s), 0.3f) << name;
        EXPECT_LE(peak(s), 1.0f) << name;
        EXPECT_LT(std::abs(s.front()), 0.05f) << name << " starts without a click";
        EXPECT_LT(std::abs(s.back()), 0.05f) << name << " ends without a click";
        // The clip joins the list only after this loop, or it would be compared with itself. Each
        // pair is thus compared once.
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_NE(all[i], s) << name << " sounds like another clip";
        all.push_back(s);
        EXPECT_EQ(SoundSynth::render(name), s) << name << " renders the same every time";
    }
    EXPECT_TRUE(SoundSynth::render("noSuchClip").empty());
}

TEST(SoundSynth, MusicTracksAreDistinctLoops) {
    ASSERT_GE(SoundSynth::musicNames().size(), 2u);
    std::vector<float> previous;
    for (const std::string& name : SoundSynth::musicNames()) {
        const auto s = SoundSynth::render(name);
        EXPECT_GT(s.size(), static_cast<std::size_t>(SoundSynth::sampleRate) * 5) << name;
        EXPECT_LE(peak(s), 1.0f);
        // Seamless: the jump from the last sample to the first is no bigger than a usual step.
        float largestStep = 0.0f;
        for (std::size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << name;
        // The first track is compared with an empty vector, and later ones only with the track
        // just before.
        EXPECT_NE(s, previous);
        previous = s;
    }
}

TEST(SoundSynth, PackagedClipsAreTheSynthesisedOnes) {
    const auto dir = engine::Resources::packagedRoot() / "Audio";
    std::uintmax_t total = 0;
    for (const auto* list : {&SoundSynth::effectNames(), &SoundSynth::musicNames()})
        for (const std::string& name : *list) {
            const auto file = dir / (name + ".wav");
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            // 16-bit mono PCM: a 44-byte header and two bytes a sample.
            EXPECT_EQ(std::filesystem::file_size(file), 44 + 2 * SoundSynth::render(name).size()) << name;
            total += std::filesystem::file_size(file);
        }
    // Mono 16-bit at the synthesiser's rate: the effects stay under 1 MiB, and the music is what a
    // minute and a half a track at most costs.
    std::uintmax_t music = 0;
    for (const std::string& name : SoundSynth::musicNames())
        music += std::filesystem::file_size(dir / (name + ".wav"));
    EXPECT_LT(total - music, 1u * 1024 * 1024) << "the packaged effects stay small";
    EXPECT_LE(music, SoundSynth::musicNames().size() * (44u + 2u * 90u * SoundSynth::sampleRate))
        << "the packaged music stays small";
}

TEST(SoundSynth, MusicTracksLastAMinuteAreLevelledAndChangeAsTheyGo) {
    ASSERT_GE(SoundSynth::musicNames().size(), 3u) << "menus, play and the later bands";
    const auto rate = static_cast<std::size_t>(SoundSynth::sampleRate);
    for (const std::string& name : SoundSynth::musicNames()) {
        SCOPED_TRACE(name);
        const auto s = SoundSynth::render(name);
        EXPECT_GE(s.size(), 60 * rate);
        EXPECT_LE(s.size(), 90 * rate);
        // Levelled like the clips, with room to spare: nothing clips when mixed or stored.
        EXPECT_NEAR(peak(s), 0.6f, 0.02f);
        // Sections: the loudness of four-second stretches moves, and no stretch repeats the opening
        // sample for sample (the track is not a short loop written out several times).
        const std::size_t window = 4 * rate;
        const std::vector<float> opening(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(window));
        float quietest = 1.0f, loudest = 0.0f;
        for (std::size_t at = 0; at + window <= s.size(); at += window) {
            double sum = 0.0;
            for (std::size_t i = at; i < at + window; ++i)
                sum += static_cast<double>(s[i]) * s[i];
            const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(window)));
            quietest = std::min(quietest, rms);
            loudest = std::max(loudest, rms);
            if (at > 0) {
                EXPECT_FALSE(
                    std::equal(opening.begin(), opening.end(), s.begin() + static_cast<std::ptrdiff_t>(at)))
                    << "the stretch at " << at / rate << " s repeats the opening";
            }
        }
        EXPECT_GT(loudest, quietest * 1.15f) << "the track keeps one level all the way";
    }
}

}  // namespace
}  // namespace Quillory
