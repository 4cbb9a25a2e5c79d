/*
 * Answers whether an object may be interacted with by walking from it up to the root, and loads
 * the group's settings.
 */
#include "engine/ui/OpacityGroup.h"

#include "engine/core/Object.h"
#include "engine/ui/Properties.h"

namespace engine::ui {

bool OpacityGroup::allowsInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        const OpacityGroup* g = o->getComponent<OpacityGroup>();
        // A disabled group is skipped entirely, including its ignoreParentGroups.
        if (!g || !g->enabled())
            continue;
        // Checked before ignoreParentGroups, so a group that cuts off its parents can still refuse
        // by itself.
        if (!g->interactable)
            return false;
        if (g->ignoreParentGroups)
            break;
    }
    return true;
}

bool OpacityGroup::loadProperties(const Json& p, std::string& error) {
    return props::readFloat(p, "alpha", alpha, error) &&
           props::readBool(p, "interactable", interactable, error) &&
           props::readBool(p, "blocksRaycasts", blocksRaycasts, error) &&
           props::readBool(p, "ignoreParentGroups", ignoreParentGroups, error);
}

}  // namespace engine::ui
