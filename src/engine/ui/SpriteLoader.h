#pragma once
// Pictures for UI images, loaded from the packaged resources by path without the extension
// ("UI/Sprites/Button" finds resources/UI/Sprites/Button.png; .png is tried, then the path as given).
// Decoded once per file and shared; a missing or undecodable file is logged and absent. Only PNG is
// read, of at most MaxFileBytes and MaxDimension pixels a side: anything else is refused unread.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Overlay.h"

namespace engine {
class Resources;
}

namespace engine::ui {

class SpriteLoader {
  public:
    static constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;
    static constexpr int MaxDimension = 4096;
    static constexpr std::int64_t MaxPixels = 2048 * 2048 * 2;

    static std::shared_ptr<const Image> load(const Resources& resources, std::string_view path);
    // Decodes an encoded picture held in memory; absent when it is not one.
    static std::shared_ptr<Image> decode(const unsigned char* data, std::size_t size);
    static void clearCache();
};

}  // namespace engine::ui
