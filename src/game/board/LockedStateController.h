#pragma once
// The lock mark of a locked block: a child of the block template, hidden until the block's state
// shows it, put away for good when the key opens the block.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"

namespace Quillory {

class LockedStateController : public engine::Component {
  public:
    engine::Ref<engine::SpriteRenderer> lockedSprite;

    // Enables the sprite (the block has shown the view).
    void OnInit();
    // Disables the sprite and hides the view.
    void BreakState();
    bool IsShown() const;
};

}  // namespace Quillory
