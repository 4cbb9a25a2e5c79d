/*
 * Turns the screen size into a scale factor and a root frame from which canvas units map to
 * pixels. Both are computed from the current Screen service on each call, so nothing here needs
 * refreshing after a resize. Enabling and disabling add the canvas to the world's UiSystem and
 * take it out again.
 */
#include "engine/ui/Canvas.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

glm::vec2 Canvas::screenSize() const {
    const Screen& s = world().services().get<Screen>();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize)
        return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
    const glm::vec2 screen = screenSize();
    // An empty screen or reference falls back to 1, which keeps zero out of the logarithms and out
    // of rootFrame()'s division.
    if (screen.x <= 0.0f || screen.y <= 0.0f || referenceResolution.x <= 0.0f ||
        referenceResolution.y <= 0.0f)
        return 1.0f;
    if (scaleMode == ScaleMode::Expand)
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // With reference 1080x1920, screen 2160x1920 and match 0.5, w is 1 and h is 0, so the factor
    // is 2^0.5, about 1.41.
    const float w = std::log2(screen.x / referenceResolution.x);
    const float h = std::log2(screen.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(w + (h - w) * m);
}

RectFrame Canvas::rootFrame() const {
    const glm::vec2 screen = screenSize();
    const float s = scaleFactor();
    RectFrame f;
    f.toScreen = glm::mat3(1.0f);
    f.toScreen[0][0] = s;
    f.toScreen[1][1] = s;
    // The third column is the translation, so canvas point (0, 0) lands on the screen's centre. A
    // 2160x3840 screen at scale 2 gives size 1080x1920 and min (-540, -960).
    f.toScreen[2] = glm::vec3(screen * 0.5f, 1.0f);
    f.size = screen / s;
    f.min = -f.size * 0.5f;
    return f;
}

Canvas* Canvas::createOverlay(World& world, std::string name, int sortingOrder, glm::vec2 referenceResolution,
                              float match, bool persistent) {
    Object* o = world.createObject(std::move(name));
    o->setPersistent(persistent);
    rectOf(*o);
    auto* c = o->addComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->scaleMode = ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = referenceResolution;
    c->matchWidthOrHeight = match;
    return c;
}

void Canvas::awake() {
    UiSystem::ensure(world());
}
void Canvas::onEnable() {
    UiSystem::ensure(world()).addCanvas(this);
}
void Canvas::onDisable() {
    // Looks the system up without ensure(), so disabling a canvas does not ask for a new one when
    // none is found.
    if (UiSystem* s = UiSystem::find(world()))
        s->removeCanvas(this);
}

bool Canvas::loadProperties(const Json& p, std::string& error) {
    // Reading stops at the first failure, and fields read before it keep their new values. The
    // "scaleFactor" property fills constantScaleFactor, which counts only under ConstantPixelSize.
    return props::readInt(p, "sortingOrder", sortingOrder, error) &&
           props::readEnum(p, "scaleMode", scaleMode,
                           {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                            {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize},
                            {"Expand", ScaleMode::Expand}},
                           error) &&
           props::readFloat(p, "scaleFactor", constantScaleFactor, error) &&
           props::readVec2(p, "referenceResolution", referenceResolution, error) &&
           props::readFloat(p, "matchWidthOrHeight", matchWidthOrHeight, error) &&
           props::readBool(p, "receivesTouches", receivesTouches, error);
}

}  // namespace engine::ui
