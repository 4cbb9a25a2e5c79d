#pragma once
// An opacity group: multiplies the opacity of everything below it by `alpha`, and can make the
// elements below it ignore presses (blocksRaycasts false: presses fall through to what lies behind)
// or refuse interaction (interactable false: buttons show disabled and do not click). Nested groups
// combine, unless one ignores the groups above it.
#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace engine {
class Object;
}

namespace engine::ui {

class OpacityGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Whether the groups above `object` (itself included) allow interaction.
    static bool allowsInteraction(const Object& object);

    bool loadProperties(const Json& props, std::string& error) override;
};

}  // namespace engine::ui
