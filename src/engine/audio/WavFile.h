#pragma once
// Writing sound clips as RIFF/WAVE files: 16-bit PCM, mono.
#include <filesystem>
#include <vector>

namespace engine {

// Samples in -1..1 (clamped); false when the file cannot be written.
bool writeWavMono16(const std::vector<float>& samples, int sampleRate, const std::filesystem::path& file);

}  // namespace engine
