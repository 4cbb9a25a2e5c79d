// The online layer's local configuration, read once at start from a packaged resource.
#include "FuzzSupport.h"
#include "online/network/GoogleSdkLocalConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLogs();
    const online::GoogleSdkLocalConfig config =
        online::GoogleSdkLocalConfig::FromJsonText(fuzz::Text(data, size));
    (void)config.GetCloudSaveKey();
    return 0;
}
