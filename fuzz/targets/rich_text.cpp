// Rich-text markup of labels (texts come from view assets and, later, from server answers).
#include "FuzzSupport.h"
#include "engine/ui/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    (void)engine::ui::RichText::parse(fuzz::Text(data, size));
    (void)engine::ui::RichText::parse(fuzz::Text(data, size), true, true);
    return 0;
}
