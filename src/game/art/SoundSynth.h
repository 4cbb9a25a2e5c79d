#pragma once
// The game's sound clips and background tracks, synthesised by code: short, soft effects (plucks,
// chimes, pops, thuds, filtered noise) and three music tracks of a minute or more, each a seamless
// loop in sections (calm for the menus, playful for play, a journey for the later bands). `quillory
// --write-audio DIR` writes them all as mono 16-bit WAV files; the packaged copies in resources/Audio were
// made so.
#include <string>
#include <vector>

namespace Quillory {

class SoundSynth {
  public:
    static constexpr int sampleRate = 22050;

    // Every clip name the game plays ("button", ..., "rewarded") followed by the music tracks.
    static const std::vector<std::string>& effectNames();
    static const std::vector<std::string>& musicNames();

    // Mono samples in -1..1 for a clip or track by name; empty for an unknown name. The same name
    // always gives the same samples.
    static std::vector<float> render(const std::string& name);

    // Writes every clip and track as "<dir>/<name>.wav"; returns how many failed.
    static int writeAll(const std::string& dir);
};

}  // namespace Quillory
