// The picture decoder takes only the format the game ships, within stated sizes, and refuses the rest
// before it takes any memory for pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/ImageFile.h"
#include "engine/ui/SpriteLoader.h"

namespace engine::ui {
namespace {

namespace fs = std::filesystem;

// Makes a real PNG by saving a w x h image of uniform bytes with writePng and reading the file
// back, so the decoder is fed what the engine's own writer produces. The process id in the name
// keeps test processes that run side by side from overwriting one another's file.
std::vector<unsigned char> Png(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 200);
    const fs::path file = fs::temp_directory_path() / ("quillory-png-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(writePng(image, file));
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(file);
    return bytes;
}

// The width and height of a PNG's header, big-endian at bytes 16 and 20.
void SetSize(std::vector<unsigned char>& png, std::uint32_t w, std::uint32_t h) {
    // The highest byte goes first: 20000 is 0x4E20, so the shifts by 24, 16, 8 and 0 store 0, 0,
    // 0x4E and 0x20. The buffer must hold at least 24 bytes.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
}

TEST(ImageLimitsTest, OnlyPngWithinTheLimitsIsDecoded) {
    const std::vector<unsigned char> good = Png(8, 4);
    auto image = SpriteLoader::decode(good.data(), good.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 4);

    struct Case {
        const char* what;
        std::uint32_t w, h;
    };
    // 20000 x 4 is just 80,000 pixels, so there the width alone is excessive, while 4096 x 4096
    // has shorter sides but 16,777,216 pixels, 64 MiB at four bytes each. 8 x 2^30 makes 2^33
    // pixels, a product that no longer fits in 32 bits.
    for (const Case& c : {Case{"wide", 20000, 4}, Case{"tall", 8, 1u << 30}, Case{"many pixels", 4096, 4096},
                          Case{"zero", 0, 4}}) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> png = good;
        SetSize(png, c.w, c.h);
        EXPECT_FALSE(SpriteLoader::decode(png.data(), png.size()));
    }
    // Other formats are not read at all: a valid 1 x 1 TGA and a JPEG start.
    const std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0,  0, 0, 0, 0, 0,
                                            0, 1, 0, 1, 0, 32, 8, 1, 2, 3, 4};
    EXPECT_FALSE(SpriteLoader::decode(tga.data(), tga.size()));
    const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
    EXPECT_FALSE(SpriteLoader::decode(jpeg.data(), jpeg.size()));
    // The bytes are a good PNG, so the refusal has to come from the length of 0.
    EXPECT_FALSE(SpriteLoader::decode(good.data(), 0));
}

TEST(ImageLimitsTest, AFileAboveTheSizeLimitIsRefusedUnread) {
    const fs::path root = fs::temp_directory_path() / ("quillory-big-png-" + std::to_string(::getpid()));
    fs::create_directories(root / "UI");
    const std::vector<unsigned char> good = Png(2, 2);
    {
        std::ofstream out(root / "UI" / "Big.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
        // Seeking past the end and writing one byte gives a file of MaxFileBytes + 2 bytes without
        // writing the gap. The stream closes at the end of this block, so the full length is on
        // disk before load looks at it.
        out.seekp(static_cast<std::streamoff>(SpriteLoader::MaxFileBytes) + 1);
        out.put('\0');
    }
    log::LogCapture log;
    EXPECT_FALSE(SpriteLoader::load(Resources(root), "UI/Big"));
    // An empty result could have other causes; the message ties it to the size.
    EXPECT_TRUE(log.contains(log::Level::Error, "larger than"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace engine::ui
