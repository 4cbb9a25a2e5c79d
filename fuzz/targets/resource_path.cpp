// Resource names as assets and saved data give them: they must never reach outside the resource
// folder, and a name that cannot be found is simply absent.
#include <filesystem>

#include "FuzzSupport.h"
#include "engine/core/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    static const engine::Resources resources(engine::Resources::packagedRoot());
    const std::string_view name = fuzz::Text(data, size);
    if (auto file = resources.locate(name)) {
        const auto rel = std::filesystem::weakly_canonical(*file).lexically_relative(
            std::filesystem::weakly_canonical(resources.root()));
        if (rel.empty() || *rel.begin() == "..")
            __builtin_trap();
    }
    (void)resources.json(name);
    return 0;
}
