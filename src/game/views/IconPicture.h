#pragma once
// A UI picture showing one of the icons the game draws by code (StoreIcons: tools, coins, the
// close cross, the padlock), named in prefabs by "icon" ("Icons/Saw"). A name that is not an icon
// is refused when the prefab loads.
#include <string>
#include <string_view>

#include "engine/ui/Picture.h"

namespace Quillory {

class IconPicture : public engine::ui::Picture {
  public:
    // False, leaving the picture as it was, when the name is not an icon's.
    bool SetIcon(std::string_view name);
    const std::string& Icon() const { return icon; }

    bool loadProperties(const nlohmann::ordered_json& props, std::string& error) override;

  private:
    std::string icon;
};

}  // namespace Quillory
