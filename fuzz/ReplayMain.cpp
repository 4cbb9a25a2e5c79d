// Runs a fuzz target's entry over files and folders of inputs (seeds and kept crashers), as the test
// suite's regression check. Any crash, sanitizer report or hang fails the test; a folder that does
// not exist is skipped (a target may have no crashers yet).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
int RunFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p = argv[i];
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p, ec))
                if (entry.is_regular_file(ec))
                    inputs += RunFile(entry.path());
        } else if (std::filesystem::is_regular_file(p, ec)) {
            inputs += RunFile(p);
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return 0;
}
