#include "engine/ui/SpriteLoader.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// The game ships PNG pictures only; every other decoder stays out of the build, and a picture larger
// than the limits below is refused before any pixel memory is taken.
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS 4096
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine::ui {

namespace {
std::map<std::string, std::shared_ptr<const Image>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<const Image>, std::less<>> c;
    return c;
}
}  // namespace

namespace {
// Whether the chunks of a PNG are well formed as far as the decoder relies on them: every chunk
// within the file (the decoder reserves memory for a chunk's stated length before reading it) and no
// empty image-data chunk (copied from a null buffer, which is undefined behaviour). Pictures the game
// writes and ships always pass.
bool PngChunksSound(const unsigned char* data, std::size_t size) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return false;
    for (std::size_t at = 8; at + 8 <= size;) {
        const std::uint32_t length = (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                                     (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
        const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (imageData && length == 0)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        if (length > size - at - 8)
            return false;
        at += 12 + static_cast<std::size_t>(length);
    }
    return true;
}
}  // namespace

std::shared_ptr<Image> SpriteLoader::decode(const unsigned char* data, std::size_t size) {
    int w = 0, h = 0, n = 0;
    if (size == 0 || size > MaxFileBytes || !PngChunksSound(data, size))
        return nullptr;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n) || w <= 0 || h <= 0 ||
        w > MaxDimension || h > MaxDimension ||
        static_cast<std::int64_t>(w) * static_cast<std::int64_t>(h) > MaxPixels)
        return nullptr;
    unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!pixels)
        return nullptr;
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    image->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

std::shared_ptr<const Image> SpriteLoader::load(const Resources& resources, std::string_view path) {
    std::filesystem::path file;
    for (const char* ext : {".png", ""}) {
        const std::filesystem::path candidate = resources.root() / (std::string(path) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            file = candidate;
            break;
        }
    }
    if (file.empty()) {
        log::error("SpriteLoader: missing picture. path={}", path);
        return nullptr;
    }
    const std::string key = file.string();
    if (auto it = cache().find(key); it != cache().end())
        return it->second;
    std::error_code ec;
    if (const auto bytes = std::filesystem::file_size(file, ec); ec || bytes > MaxFileBytes) {
        log::error("SpriteLoader: picture refused, larger than {} bytes. path={}", MaxFileBytes, path);
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    std::shared_ptr<const Image> image = decode(bytes.data(), bytes.size());
    if (!image) {
        log::error("SpriteLoader: cannot decode picture (a PNG of at most {} x {} pixels). path={} error={}",
                   MaxDimension, MaxDimension, path,
                   stbi_failure_reason() ? stbi_failure_reason() : "too large");
        return nullptr;
    }
    cache()[key] = image;
    return image;
}

void SpriteLoader::clearCache() {
    cache().clear();
}

}  // namespace engine::ui
