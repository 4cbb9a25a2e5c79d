// The game's and the desktop tests run the online start-up without a game server: an empty
// configuration makes it complete at once, offline, as a build without online settings does. Tests
// of the online start-up itself install the configuration they need.
#include "online/application/bootstrap/GoogleSdkBootstrapHooks.h"

namespace {

[[maybe_unused]] const bool offline = [] {
    online::GoogleSdkServiceOverrides overrides;
    overrides.config = online::GoogleSdkLocalConfig{};
    online::GoogleSdkBootstrapHooks::SetServiceOverrides(std::move(overrides));
    return true;
}();

}  // namespace
