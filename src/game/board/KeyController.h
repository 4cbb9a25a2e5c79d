#pragma once
// The key tool's animated object, taken from its pool when the tool is used and freed at the
// end of its animation.
#include "engine/core/Component.h"

namespace Quillory {

class KeyController : public engine::Component {};

}  // namespace Quillory
