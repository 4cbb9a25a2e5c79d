/*
 * Computes the frames of UI elements by carrying a parent's rectangle and local-to-screen matrix
 * down the object tree, one element at a time. A frame is not stored: each query climbs to the
 * topmost canvas, or to the top object when there is none, and then applies the rectangles on the
 * way back down. Setting a size runs the same rule backwards, and the loader fills the fields from
 * which frames are derived.
 */
#include "engine/ui/UiRect.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Properties.h"

namespace engine::ui {

namespace {
// Local-to-parent map: translate to the pivot's place, turn about z, scale x and y.
glm::mat3 placement(glm::vec2 at, const Object& o) {
    const glm::vec3 s = o.localScale();
    // The angle is read from where the rotation sends the x axis, seen in the xy plane.
    const glm::vec3 xAxis = o.localRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    const float angle = std::atan2(xAxis.y, xAxis.x);
    const float c = std::cos(angle);
    const float n = std::sin(angle);
    glm::mat3 m(1.0f);
    // The columns are the turned axes, each times its own scale, so scaling happens before
    // turning: scale (2, 1) with a quarter turn sends (1, 0) to (0, 2).
    m[0] = glm::vec3(c * s.x, n * s.x, 0.0f);
    m[1] = glm::vec3(-n * s.y, c * s.y, 0.0f);
    m[2] = glm::vec3(at, 1.0f);
    return m;
}

RectFrame screenRoot(const Object& o) {
    Screen& screen = o.world().services().get<Screen>();
    RectFrame f;
    f.size = {static_cast<float>(screen.width), static_cast<float>(screen.height)};
    return f;
}
}  // namespace

RectFrame UiRect::frameIn(const RectFrame& parent) const {
    // Along x, a parent with min -100 and width 200, anchors 0 and 1, sizeDelta -20 and pivot 0.5
    // gives an anchored area from -100 to 100, a size of 180 and the pivot at 0.
    const glm::vec2 aMin = parent.min + anchorMin * parent.size;
    const glm::vec2 aMax = parent.min + anchorMax * parent.size;
    const glm::vec2 size = (aMax - aMin) + sizeDelta;
    const glm::vec2 at = aMin + (aMax - aMin) * pivot + anchoredPosition;
    RectFrame f;
    f.toScreen = parent.toScreen * placement(at, object());
    f.size = size;
    // The pivot is the origin of the element's own space, so the rectangle starts at minus the
    // pivot's share of the size; children measure their anchors from this corner.
    f.min = -pivot * size;
    return f;
}

RectFrame UiRect::frameOf(const Object& object) {
    std::vector<const Object*> chain;
    const Object* canvasObject = nullptr;
    // The chain runs from the object up to the top. Later canvases overwrite earlier ones, so the
    // topmost wins and a nested canvas is treated like an ordinary element.
    for (const Object* o = &object; o; o = o->parent()) {
        chain.push_back(o);
        if (o->getComponent<Canvas>())
            canvasObject = o;
    }
    RectFrame f;
    std::size_t start = chain.size();
    if (canvasObject) {
        f = canvasObject->getComponent<Canvas>()->rootFrame();
        while (start > 0 && chain[start - 1] != canvasObject)
            --start;
        --start;  // the canvas object itself is the root
    } else {
        f = screenRoot(object);
    }
    // Goes from just below the root down to the object itself, because each frame needs its
    // parent's finished one.
    for (std::size_t i = start; i-- > 0;) {
        if (const UiRect* r = chain[i]->getComponent<UiRect>())
            f = r->frameIn(f);
    }
    return f;
}

void UiRect::setSize(glm::vec2 size) {
    RectFrame parent;
    if (Object* p = object().parent()) {
        parent = frameOf(*p);
    } else {
        parent = screenRoot(object());
    }
    // Inverts the size rule of frameIn: in a parent 200 wide, anchors 0.25 and 0.75 already cover
    // 100, so a width of 150 stores 50. The result holds for the parent's present size; with the
    // anchors apart, the element still follows later changes.
    sizeDelta = size - (anchorMax - anchorMin) * parent.size;
}

void UiRect::stretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    sizeDelta = {0.0f, 0.0f};
    anchoredPosition = {0.0f, 0.0f};
}

Canvas* UiRect::canvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &object(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>())
            found = c;
    return found;
}

bool UiRect::loadProperties(const Json& p, std::string& error) {
    glm::vec2 anchor{0.0f};
    const bool hasAnchor = p.contains("anchor");
    if (!props::readVec2(p, "anchor", anchor, error))
        return false;
    // Without this check a missing "anchor" would move both anchors to the local default of (0,
    // 0).
    if (hasAnchor)
        anchorMin = anchorMax = anchor;
    if (p.contains("stretch")) {
        bool stretch = false;
        if (!props::readBool(p, "stretch", stretch, error))
            return false;
        if (stretch)
            stretchToParent();
    }
    // These come after "anchor" and "stretch" so that explicit members override them. "size" is
    // read last and wins over "sizeDelta" when both are given. Reading stops at the first error,
    // and fields already read keep their new values.
    return props::readVec2(p, "anchorMin", anchorMin, error) &&
           props::readVec2(p, "anchorMax", anchorMax, error) && props::readVec2(p, "pivot", pivot, error) &&
           props::readVec2(p, "anchoredPosition", anchoredPosition, error) &&
           props::readVec2(p, "sizeDelta", sizeDelta, error) && props::readVec2(p, "size", sizeDelta, error);
}

UiRect& rectOf(Object& object) {
    if (UiRect* r = object.getComponent<UiRect>())
        return *r;
    return *object.addComponent<UiRect>();
}

}  // namespace engine::ui
