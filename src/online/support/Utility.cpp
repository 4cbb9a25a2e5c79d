/*
 * Takes the current Unix time from the engine's clock.
 */
#include "online/support/Utility.h"

#include "engine/core/Clock.h"

namespace online {

std::int64_t Utility::GetCurTimeStamp() {
    return engine::unixTimeSeconds();
}

}  // namespace online
