// Level records as the game and the level tool read them: the reader, then the validator of the
// authoring tool on the same text.
#include "FuzzSupport.h"
#include "game/authoring/LevelValidator.h"
#include "game/board/LevelJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    const std::string_view text = fuzz::Text(data, size);
    std::string error;
    if (auto level = Quillory::LevelJson::ReadText(text, "fuzz", error))
        (void)Quillory::LevelJson::WriteText(*level);
    (void)Quillory::LevelValidator::ValidateText(text, 1, "fuzz");
    return 0;
}
