#pragma once
// An invisible touch blocker for online dialogs: draws nothing (no mesh, no texture, no material)
// and takes every press inside its rectangle, so nothing behind it gets them.
#include "engine/ui/TouchBlocker.h"

namespace online {

class UIBlock : public engine::ui::TouchBlocker {};

}  // namespace online
