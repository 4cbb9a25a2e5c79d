// The picture decoder: only PNG within its limits is decoded; the rest is refused unread.
#include "FuzzSupport.h"
#include "engine/ui/SpriteLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    if (auto image = engine::ui::SpriteLoader::decode(data, size))
        if (image->rgba.size() !=
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
            __builtin_trap();
    return 0;
}
