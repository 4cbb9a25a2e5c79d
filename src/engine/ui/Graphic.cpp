/*
 * Reads the shared graphic properties in order and stops at the first that fails.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/Properties.h"

namespace engine::ui {

bool Graphic::loadGraphicProperties(const Json& p, std::string& error) {
    return props::readColor(p, "color", color, error) &&
           props::readBool(p, "raycastTarget", raycastTarget, error);
}

}  // namespace engine::ui
