#pragma once
// Arranges the layouts below an object, top-down: size fitters, then each vertical layout's child
// widths, its children's own layouts, then its heights and places; scroll views clamp their content
// once it is arranged. Inactive subtrees are left alone.
namespace engine {
class Object;
}

namespace engine::ui {

void arrangeLayouts(Object& root);

}  // namespace engine::ui
