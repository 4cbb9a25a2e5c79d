// The saved progress document as it comes back from the server: read or refused with an error,
// never thrown; a document read writes a text that reads back as the same document.
#include "FuzzSupport.h"
#include "online/cloudsave/GameCloudSaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    using online::GameCloudSaveData;
    std::string error;
    const auto document = GameCloudSaveData::FromJsonText(fuzz::Text(data, size), error);
    if (!document)
        return 0;
    if (!error.empty() || document->star_data.size() > GameCloudSaveData::MaxStarEntries ||
        document->purchased_products.size() > GameCloudSaveData::MaxProducts)
        __builtin_trap();
    const auto again = GameCloudSaveData::FromJsonText(document->ToJsonText(), error);
    if (!again || !(*again == *document))
        __builtin_trap();
    return 0;
}
