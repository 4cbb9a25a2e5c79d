// Any text through the JSON reader every other reader starts from, then through the calls readers make
// on what it gives (dumping, member lookup, numbers as integers).
#include "FuzzSupport.h"
#include "engine/core/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    std::string error;
    if (auto json = engine::parseJson(fuzz::Text(data, size), error)) {
        (void)json->dump(-1, ' ', false, engine::Json::error_handler_t::replace);
        if (json->is_object())
            for (const auto& [key, value] : json->items())
                (void)engine::jsonInteger(value, -1000, 1000);
    }
    return 0;
}
