#pragma once
// Sizes an element offers to the layout above it. A negative value means "not set": then the
// element's content decides (a label's text, a nested vertical layout's children), and without
// content its current size stands.
#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace engine {
class Object;
}

namespace engine::ui {

// Content that knows its own preferred size (labels).
class LayoutSource {
  public:
    virtual ~LayoutSource() = default;
    virtual float preferredWidth() const = 0;
    virtual float preferredHeightForWidth(float width) const = 0;
};

class LayoutElement : public Component {
  public:
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    bool ignoreLayout = false;

    // What layouts use: max(min, preferred), preferred from the element's settings or its content.
    static float preferredWidthOf(const Object& object);
    static float preferredHeightOf(const Object& object, float width);

    bool loadProperties(const Json& props, std::string& error) override;
};

}  // namespace engine::ui
