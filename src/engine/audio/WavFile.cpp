/*
 * Writes the fixed 44-byte header and then the samples, in little-endian order, which put16() and
 * put32() build byte by byte whatever the machine's own order.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace engine {

namespace {
void put16(std::ofstream& o, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    o.write(b, 2);
}
void put32(std::ofstream& o, std::uint32_t v) {
    put16(o, static_cast<std::uint16_t>(v & 0xffff));
    put16(o, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

bool writeWavMono16(const std::vector<float>& samples, int sampleRate, const std::filesystem::path& file) {
    std::error_code ec;
    // The error code is not read; a folder that could not be made shows up as a failed open.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    if (!o)
        return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    o.write("RIFF", 4);
    // Counts the bytes after this field: 36 of header plus the data, so 100 samples give 236.
    put32(o, 36 + dataBytes);
    o.write("WAVEfmt ", 8);
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, 1);  // mono
    put32(o, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: one mono sample takes 2 bytes.
    put32(o, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, dataBytes);
    for (float s : samples) {
        // Scaling by 32767 keeps both ends inside 16 bits: -1 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(o, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return static_cast<bool>(o);
}

}  // namespace engine
