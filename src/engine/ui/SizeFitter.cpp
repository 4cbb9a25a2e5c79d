/*
 * Replaces the chosen dimensions of the element's size with its preferred ones and leaves the
 * others as they are.
 */
#include "engine/ui/SizeFitter.h"

#include "engine/core/Object.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

void SizeFitter::arrange() {
    UiRect& r = rectOf(object());
    glm::vec2 size = r.size();
    if (fitWidth)
        size.x = LayoutElement::preferredWidthOf(object());
    // Comes after the width because the preferred height is asked for at the final width.
    if (fitHeight)
        size.y = LayoutElement::preferredHeightOf(object(), size.x);
    r.setSize(size);
}

bool SizeFitter::loadProperties(const Json& p, std::string& error) {
    return props::readBool(p, "fitWidth", fitWidth, error) &&
           props::readBool(p, "fitHeight", fitHeight, error);
}

}  // namespace engine::ui
