// The stored player record: read, clamped into its ranges, written back and read again, which must
// give the same record.
#include "FuzzSupport.h"
#include "game/progress/PlayerData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    std::string error;
    auto record = Quillory::PlayerData::FromText(fuzz::Text(data, size), error);
    if (!record)
        return 0;
    record->ClampToRanges(1000);
    bool exact = true;
    const std::string text = record->ToText(&exact);
    auto again = Quillory::PlayerData::FromText(text, error);
    if (!again)
        __builtin_trap();  // what the game writes it must read
    again->ClampToRanges(1000);
    if (exact && !(*again == *record) && record->SoundValue == record->SoundValue &&
        record->MusicValue == record->MusicValue)
        __builtin_trap();
    return 0;
}
