#pragma once
#include <string>

namespace Quillory {

class Utilities {
  public:
    // True when at least one UI element lies under the pointer.
    static bool IsPointerOverUIObject();
    // "MM:SS", or "HH:MM:SS" from one hour on; whole seconds, truncated.
    static std::string FloatToTime(float totalSeconds);
};

}  // namespace Quillory
