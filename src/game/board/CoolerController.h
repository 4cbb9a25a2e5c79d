#pragma once
// The cooler tool's animated object, taken from its pool when the tool is used and freed at the
// end of its animation.
#include "engine/core/Component.h"

namespace Quillory {

class CoolerController : public engine::Component {};

}  // namespace Quillory
