#pragma once
// The saw tool's animated object, taken from the saw pool when the tool is used and freed at the
// end of its animation.
#include "engine/core/Component.h"

namespace Quillory {

class SawController : public engine::Component {};

}  // namespace Quillory
