// The desktop notification schedule file, read at start-up and written back.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "engine/notifications/FileNotifications.h"

// Stores the input as the schedule file, opens it, then schedules one notification on top of
// whatever was read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    // The process id keeps parallel fuzzers out of each other's folder.
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quillory-fuzz-notify-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "notifications.json";
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the constructor below runs.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::FileNotifications n(file, 1000);
    (void)n.schedule({0, "c", "t", "x", "", "", 2000});
    return 0;
}
