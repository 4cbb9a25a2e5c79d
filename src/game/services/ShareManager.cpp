/*
 * Resolves the store-page link once on waking and passes it to the system's link service on
 * request. An empty link is the single sign of "not set", and both the loading and the opening
 * code test for it.
 */
#include "game/services/ShareManager.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/system/LinkOpener.h"
#include "engine/ui/Properties.h"
#include "game/services/ServicesManager.h"

namespace Quillory {

ShareManager* ShareManager::Instance() {
    ServicesManager* services = ServicesManager::Instance();
    return services ? services->ShareManager() : nullptr;
}

void ShareManager::awake() {
    // A link that was set before waking wins, and the resource is then not read at all.
    if (!appUrl.empty())
        return;
    if (auto config = world().resources().json(ConfigResource)) {
        std::string error;
        if (!loadProperties(*config, error))
            engine::log::warning("ShareManager: unreadable settings. resource={} error={}", ConfigResource,
                                 error);
    }
    // Reached for a missing resource as well as for a failed read or an empty member, so a failed
    // read can log two warnings.
    if (appUrl.empty())
        engine::log::warning("ShareManager: no store-page link is set. resource={}", ConfigResource);
}

bool ShareManager::OpenAppUrl() {
    if (appUrl.empty())
        return false;
    // The service's own answer is passed on, so false can also mean that the link was refused.
    return world().services().get<engine::LinkOpener>().openUrl(appUrl);
}

bool ShareManager::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    return engine::ui::props::readString(props, "appUrl", appUrl, error);
}

}  // namespace Quillory
