/*
 * Draws a picture as a single quad, shrinking the rectangle and the image coordinates together so
 * that a partial fill crops the sprite instead of squashing it.
 */
#include "engine/ui/Picture.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/Properties.h"
#include "engine/ui/SpriteLoader.h"

namespace engine::ui {

bool Picture::setSprite(std::string_view resourcePath) {
    // A failed load replaces the previous sprite with null.
    sprite = SpriteLoader::load(world().resources(), resourcePath);
    return sprite != nullptr;
}

void Picture::emit(const DrawContext& context) {
    glm::vec2 min = context.frame.min;
    glm::vec2 max = context.frame.max();
    glm::vec2 uvMin{0.0f, 0.0f}, uvMax{1.0f, 1.0f};
    if (fillMethod != FillMethod::None) {
        const float f = std::clamp(fillAmount, 0.0f, 1.0f);
        // An empty fill emits no quad at all.
        if (f <= 0.0f)
            return;
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        const float length = (max[axis] - min[axis]) * f;
        // Image v runs top to bottom, local y bottom to top.
        if (fillOrigin == FillOrigin::Start) {
            // The two vertical axes are opposed, so a vertical Start fill of 0.25 on a picture 100
            // high keeps the bottom 25 units and v from 0.75 to 1. The End case below keeps the
            // top 25 and v from 0 to 0.25.
            max[axis] = min[axis] + length;
            if (axis == 0)
                uvMax.x = f;
            else
                uvMin.y = 1.0f - f;
        } else {
            min[axis] = max[axis] - length;
            if (axis == 0)
                uvMin.x = 1.0f - f;
            else
                uvMax.y = f;
        }
    }
    context.quad(min, max, drawColor(), sprite, uvMin, uvMax);
}

bool Picture::loadProperties(const Json& p, std::string& error) {
    if (!loadGraphicProperties(p, error) || !props::readFloat(p, "fillAmount", fillAmount, error) ||
        !props::readEnum(p, "fillMethod", fillMethod,
                         {{"None", FillMethod::None},
                          {"Horizontal", FillMethod::Horizontal},
                          {"Vertical", FillMethod::Vertical}},
                         error) ||
        !props::readEnum(p, "fillOrigin", fillOrigin,
                         {{"Start", FillOrigin::Start}, {"End", FillOrigin::End}}, error))
        return false;
    std::string path;
    if (!props::readString(p, "sprite", path, error))
        return false;
    // A missing or empty path leaves the current sprite alone; a path that cannot be loaded fails
    // the whole load.
    if (!path.empty() && !setSprite(path)) {
        error = "\"sprite\" names a missing picture: " + path;
        return false;
    }
    return true;
}

}  // namespace engine::ui
