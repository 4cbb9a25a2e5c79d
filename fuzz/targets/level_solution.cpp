// Kept level solutions as the level tool and the replay tests read them.
#include "FuzzSupport.h"
#include "engine/core/JsonText.h"
#include "game/authoring/LevelSolution.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    std::string error;
    if (auto json = engine::parseJson(fuzz::Text(data, size), error))
        if (auto solution = Quillory::LevelSolution::Read(*json, "fuzz", error))
            (void)Quillory::LevelSolution::Write(*solution).dump();
    return 0;
}
