#pragma once
// Writing pictures to disk (screenshots, generated art for inspection).
#include <filesystem>

#include "engine/render/Overlay.h"

namespace engine {

// Writes an RGBA8 image (rows from the top) as PNG, creating the folder when needed. False when
// the image is empty or the file cannot be written.
bool writePng(const Image& image, const std::filesystem::path& file);

}  // namespace engine
