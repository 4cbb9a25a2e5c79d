/*
 * Renders the clips the synthesiser names and checks the samples themselves: effects must be
 * short, loud enough and quiet at both ends, and music must be long and join its end to its start.
 * Neighbouring tracks and all effects must differ. The last test compares the packaged wav files
 * with fresh renders by byte size, so a clip whose length changes has to be packaged again.
 */
#include <gtest/gtest.h>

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
            // Stops the test here because file_size throws when the file is missing.
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            // 16-bit mono PCM: a 44-byte header and two bytes a sample.
            EXPECT_EQ(std::filesystem::file_size(file), 44 + 2 * SoundSynth::render(name).size()) << name;
            total += std::filesystem::file_size(file);
        }
    EXPECT_LT(total, 2u * 1024 * 1024) << "the packaged sound stays small";
}

}  // namespace
}  // namespace Quillory
