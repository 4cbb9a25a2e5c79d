#pragma once
// Pictures for UI images, loaded from the packaged resources by path without the extension
// ("UI/Sprites/Button" finds resources/UI/Sprites/Button.png; .png, .jpg and .tga are tried, then the
// path as given). Decoded once per file and shared; a missing or undecodable file is logged and absent.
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
    static std::shared_ptr<const Image> load(const Resources& resources, std::string_view path);
    // Decodes an encoded picture held in memory; absent when it is not one.
    static std::shared_ptr<Image> decode(const unsigned char* data, std::size_t size);
    static void clearCache();
};

}  // namespace engine::ui
