#pragma once
// Shared set-up of the fuzz targets: quiet logs (a hostile input is expected to be refused loudly,
// which would drown the fuzzer's own output) and the input as text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void QuietLogs() {
    static const bool once = [] {
        engine::log::silenceConsole();
        return true;
    }();
    (void)once;
}

}  // namespace fuzz
