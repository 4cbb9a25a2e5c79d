#pragma once
// The ice of a frozen block: a child of the block template, hidden until the block's state shows
// it, put away for good when the hammer breaks it.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"

namespace Quillory {

class FrozenStateController : public engine::Component {
  public:
    engine::Ref<engine::SpriteRenderer> frozenSprite;

    // True while the view is shown.
    bool IsFrozen() const;
    // Enables the sprite (the block has shown the view).
    void OnInit();
    // Disables the sprite and hides the view.
    void BreakState();
};

}  // namespace Quillory
