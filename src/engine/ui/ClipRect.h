#pragma once
// Clips everything below its element to the element's rectangle (its screen bounds): nothing is
// drawn outside, and presses outside do not reach the clipped elements. The viewport of a scroll view.
#include "engine/core/Component.h"

namespace engine::ui {

class ClipRect : public Component {};

}  // namespace engine::ui
