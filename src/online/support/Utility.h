#pragma once
#include <cstdint>

namespace online {

class Utility {
  public:
    Utility() = delete;
    // The current Unix time in whole seconds (UTC). Follows engine::setUnixTimeOverride in tests.
    static std::int64_t GetCurTimeStamp();
};

}  // namespace online
