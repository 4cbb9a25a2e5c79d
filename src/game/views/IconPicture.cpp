/*
 * Turns an icon name into its drawn image, for callers in code and for prefabs as they load.
 */
#include "game/views/IconPicture.h"

#include "engine/ui/Properties.h"
#include "game/art/StoreIcons.h"

namespace Quillory {

bool IconPicture::SetIcon(std::string_view name) {
    auto image = StoreIcons::Get(name);
    if (!image)
        return false;
    sprite = std::move(image);
    icon = std::string(name);
    return true;
}

bool IconPicture::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    if (!Picture::loadProperties(props, error))
        return false;
    std::string name;
    if (!engine::ui::props::readString(props, "icon", name, error))
        return false;
    // An empty name skips the lookup, so loading succeeds and the sprite stays as the base class
    // left it.
    if (!name.empty() && !SetIcon(name)) {
        error = "\"icon\" names no icon: " + name;
        return false;
    }
    return true;
}

}  // namespace Quillory
